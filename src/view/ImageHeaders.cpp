/*
 * Reads picture sizes from header bytes without decoding pixels. PNG, GIF and BMP sizes come from
 * fixed header fields, and the JPEG size comes from a walk over marker segments. HeaderPictureSize
 * picks one of the four readers by format name. PictureFits uses that size to keep oversized
 * pictures, and uncompressed BMPs whose rows run past the content's end, away from a decoder.
 */
#include "view/ImageHeaders.h"

#include <cstdlib>

#include "base/ByteReader.h"
#include "content/BmpHeader.h"
#include "view/BigEndian.h"

namespace dorvane {
namespace {

// This is the start-of-frame marker of a baseline JPEG. Other frame kinds are stepped over like
// any other segment.
constexpr std::uint8_t kJpegBaselineFrame = 0xC0;
constexpr std::uint32_t kBmpUncompressed = 0;

// The header in any of its forms; a negative width is no picture.
std::optional<BmpHeader> ReadBmp(std::span<const std::uint8_t> content) {
    const auto h = ReadBmpHeader(ByteReader(content));
    // Only the width is checked, because a negative BMP height marks top-down rows and is still a
    // picture.
    if (!h || h->width < 0) return {};
    return h;
}

} // namespace

std::optional<PixelSize> JpegBaselineSize(std::span<const std::uint8_t> content) {
    const ByteReader r(content);
    // Every step moves on by at least two bytes, so the walk ends within the content.
    std::uint64_t at = 2;
    while (at < r.size() && r.u8(at) == 0xFF) {
        // The marker and the length need four bytes. A truncated segment header ends the walk with
        // nothing, and it also makes the dereference on the next lines safe.
        if (!r.has(at, 4)) return {};
        const std::uint8_t marker = r.u8(at + 1);
        const std::uint16_t length = *Be16(r, at + 2);
        // The height sits at offset 5 of the segment and the width at 7, after the marker pair,
        // two length bytes and one precision byte.
        if (marker == kJpegBaselineFrame) {
            const auto height = Be16(r, at + 5);
            const auto width = Be16(r, at + 7);
            if (!height || !width) return {};
            // A frame with a zero height does not end the search. The walk goes on to later
            // segments.
            if (*height != 0) return PixelSize{*width, *height};
        }
        // The length counts its own two bytes but not the marker pair. A segment FF E0 00 10 at
        // offset 2 therefore moves the walk to 2 + 16 + 2 = 20.
        at += length + 2u;
    }
    return {};
}

std::optional<PixelSize> PngSize(std::span<const std::uint8_t> content) {
    const ByteReader r(content);
    // IHDR follows the 8-byte signature and the chunk's 4-byte length, so the width is at 16 and
    // the height at 20, both big-endian.
    if (r.chars(0, 4) != "\x89PNG" || r.chars(12, 4) != "IHDR") return {};
    const auto width = Be32(r, 16);
    const auto height = Be32(r, 20);
    if (!width || !height) return {};
    return PixelSize{*width, *height};
}

std::optional<PixelSize> GifSize(std::span<const std::uint8_t> content) {
    const ByteReader r(content);
    if (r.size() < 10 || r.chars(0, 4) != "GIF8") return {};
    // The size check above covers both reads, at offsets 6 and 8.
    return PixelSize{r.u16(6), r.u16(8)};
}

std::optional<PixelSize> BmpSize(std::span<const std::uint8_t> content) {
    // A negative height means top-down rows, so its magnitude is the size.
    if (const auto h = ReadBmp(content)) return PixelSize{h->width, std::llabs(h->height)};
    return {};
}

std::optional<PixelSize> HeaderPictureSize(std::string_view format, std::span<const std::uint8_t> content) {
    if (format == "PNG") return PngSize(content);
    if (format == "JPEG") return JpegBaselineSize(content);
    if (format == "GIF") return GifSize(content);
    if (format == "BMP") return BmpSize(content);
    return {};
}

bool PictureFits(std::string_view format, std::span<const std::uint8_t> content) {
    const auto size = HeaderPictureSize(format, content);
    if (!size) return true; // the decoder judges what the header does not tell
    // Each side first: two 32-bit sides could overflow the product.
    if (size->width > kMaxPreviewPixels || size->height > kMaxPreviewPixels) return false;
    if (size->width * size->height > kMaxPreviewPixels) return false;
    // Only uncompressed BMP rows can be measured against the content length. Every other format
    // passes at this point.
    if (format != "BMP") return true;
    const auto h = ReadBmp(content);
    if (!h || h->compression != kBmpUncompressed) return true;
    const auto row = BmpRowBytes(*h);
    // When the row size is unknown, or the bit depth is above 32, nothing is measured and the
    // picture passes.
    if (!row || h->bitsPerPixel > 32) return true;
    const std::int64_t rowBytes = static_cast<std::int64_t>(*row);
    // For example, pixel offset 54, 12 row bytes and height 10 need 54 + 120 = 174 bytes of
    // content. Because the height is the absolute value, top-down files are measured the same way.
    const std::int64_t end = static_cast<std::int64_t>(h->pixelOffset) + rowBytes * size->height;
    return end <= static_cast<std::int64_t>(content.size());
}

} // namespace dorvane
