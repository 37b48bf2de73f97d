/*
 * Turns an accepted work area into drawing calls on a PreviewTarget. Every picture renderer goes
 * through RenderPicture, which checks the header guard, asks the target to decode, gathers the
 * info lines, draws the scaled picture and then the info column. The text and hex renderers hand
 * their lines straight to the target. Each renderer needs area.texts set; if it is missing, the
 * renderer throws.
 */
#include "view/PreviewRenderers.h"

#include <algorithm>
#include <stdexcept>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "view/Exif.h"
#include "view/ImageHeaders.h"
#include "view/TextDump.h"

namespace dorvane {
namespace {

constexpr std::int64_t kSmallSide = 64;
constexpr std::int64_t kLargeSide = 300;

const Texts& TextsOf(const TWorkAreaData& area) {
    // The request catches this throw and reports it as corrupt data.
    if (!area.texts) throw std::logic_error("preview without texts");
    return *area.texts;
}

// The shared pattern of every picture method; format is the name shown ("PNG", ...).
void RenderPicture(PreviewTarget& target, const TWorkAreaData& area, std::string_view format,
                   std::span<const std::uint8_t> bytes, bool withSize, bool withExif) {
    const Texts& texts = TextsOf(area);
    std::vector<std::string> lines;
    // Headers claiming an absurd picture count as a decoder failure: no decoder is asked
    // to allocate it.
    std::optional<PixelSize> decoded;
    if (PictureFits(format, bytes)) decoded = target.DecodePicture(format, bytes);
    const std::string shownFormat =
        format == "Thumbnail" ? texts.Msg(msg::FormatThumbnail) : std::string(format);
    if (decoded) {
        lines.push_back(texts.Msg(msg::DetectedFormat, shownFormat));
        if (withSize)
            lines.push_back(texts.Msg(msg::ImageDimensions, std::to_string(decoded->width) + " x " +
                                                                std::to_string(decoded->height)));
        if (withExif) {
            TExif exif;
            // Only JPEG asks for metadata, which is read from the same bytes the decoder was
            // given.
            exif.Read(bytes);
            for (std::string& line : exif.PreviewLines(texts))
                lines.push_back(std::move(line));
        }
        // The picture is drawn before the info column so that the column's 200 pixels are added to
        // the picture's width.
        const PixelSize shown = ScaledPictureSize(*decoded);
        target.DrawPicture(static_cast<int>(shown.width), static_cast<int>(shown.height));
    } else {
        lines.push_back(texts.Msg(msg::CorruptedImage, shownFormat));
    }
    if (!lines.empty()) target.DrawInfoColumn(lines);
}

} // namespace

PixelSize ScaledPictureSize(PixelSize size) {
    // Negative sides count as 0.
    const std::int64_t w = std::max<std::int64_t>(size.width, 0);
    const std::int64_t h = std::max<std::int64_t>(size.height, 0);
    const std::int64_t m = std::max(w, h);
    if (m == 0) return {1, 1};
    // Small pictures grow: 32 x 16 becomes 64 x 32, and 10 x 3 becomes 64 x 19 after truncation.
    if (m < kSmallSide) return {w * kSmallSide / m, h * kSmallSide / m};
    if (m <= kLargeSide) return {w, h};
    // Large pictures shrink: 600 x 200 becomes 300 x 100, and 1000 x 333 becomes 300 x 99.
    return {w * kLargeSide / m, h * kLargeSide / m};
}

void RenderPng(PreviewTarget& target, const TWorkAreaData& area) {
    RenderPicture(target, area, "PNG", area.content, true, false);
}
void RenderJpeg(PreviewTarget& target, const TWorkAreaData& area) {
    RenderPicture(target, area, "JPEG", area.content, true, true);
}
void RenderGif(PreviewTarget& target, const TWorkAreaData& area) {
    RenderPicture(target, area, "GIF", area.content, true, false);
}
void RenderBmp(PreviewTarget& target, const TWorkAreaData& area) {
    RenderPicture(target, area, "BMP", area.content, true, false);
}
void RenderThumbnail(PreviewTarget& target, const TWorkAreaData& area) {
    // A thumbnail draws from the platform's bitmap, not the file content, and shows no dimensions
    // line.
    RenderPicture(target, area, "Thumbnail", area.thumbnail, false, false);
}

void RenderText(PreviewTarget& target, const TWorkAreaData& area) {
    target.DrawText(TextPreviewLines(area.content), area.width);
}

void RenderHex(PreviewTarget& target, const TWorkAreaData& area) {
    target.DrawHexDump(HexDumpLines(area.content));
}

} // namespace dorvane
