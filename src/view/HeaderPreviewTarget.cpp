/*
 * Records a preview instead of painting it: DecodePicture only reads the size from the header, and
 * each Draw call keeps the lines and widths that a real target would paint.
 */
#include "view/HeaderPreviewTarget.h"

#include "view/ImageHeaders.h"

namespace dorvane {
namespace {

// Matches the 200 pixels by which a real target widens itself for the info column.
constexpr int kInfoColumnWidth = 200;

} // namespace

std::optional<PixelSize> HeaderPreviewTarget::DecodePicture(std::string_view format,
                                                            std::span<const std::uint8_t> bytes) {
    // A thumbnail arrives as a bitmap file.
    const auto size = HeaderPictureSize(format == "Thumbnail" ? "BMP" : format, bytes);
    // A header with a zero or negative side counts as a refusal, so the renderer reports a
    // corrupted image.
    if (!size || size->width <= 0 || size->height <= 0) return {};
    return size;
}

void HeaderPreviewTarget::DrawPicture(int width, int height) {
    picture_ = {width, height};
    // Resets the width to the picture alone, so DrawPicture must come before DrawInfoColumn: a
    // 300-pixel picture then ends at 500.
    width_ = width;
    drewPicture_ = true;
}

void HeaderPreviewTarget::DrawInfoColumn(const std::vector<std::string>& lines) {
    width_ += kInfoColumnWidth;
    lines_ = lines;
}

void HeaderPreviewTarget::DrawText(const std::vector<std::string>& lines, int width) {
    width_ = width;
    lines_ = lines;
}

void HeaderPreviewTarget::DrawHexDump(const std::vector<std::string>& lines) {
    // A hex dump leaves width_ as it was.
    lines_ = lines;
}

} // namespace dorvane
