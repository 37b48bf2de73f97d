#include "view/ImageHeaders.h"

#include <cstdlib>

#include "view/BigEndian.h"
#include "base/ByteReader.h"

namespace dorvane {
namespace {

constexpr std::uint8_t kJpegBaselineFrame = 0xC0;
constexpr std::uint32_t kBmpCoreHeader = 12;
constexpr std::uint32_t kBmpUncompressed = 0;

struct BmpHeader {
    PixelSize size;
    std::uint32_t pixelOffset = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
};

std::optional<BmpHeader> ReadBmpHeader(std::span<const std::uint8_t> content) {
    const ByteReader r(content);
    if (r.size() < 14 || r.u8(0) != 'B' || r.u8(1) != 'M') return {};
    BmpHeader h;
    h.pixelOffset = r.u32(10);
    std::uint32_t headerSize = 0;
    if (!r.tryU32(14, headerSize)) return {};
    if (headerSize == kBmpCoreHeader) {
        if (!r.has(14, kBmpCoreHeader)) return {};
        h.size = {r.u16(18), r.u16(20)};
        h.bitsPerPixel = r.u16(24);
        return h;
    }
    if (headerSize < 40 || !r.has(14, 40)) return {};
    const std::int64_t width = r.i32(18);
    const std::int64_t height = r.i32(22); // negative: rows stored top-down
    if (width < 0) return {};
    h.size = {width, std::llabs(height)};
    h.bitsPerPixel = r.u16(28);
    h.compression = r.u32(30);
    return h;
}

} // namespace

std::optional<PixelSize> JpegBaselineSize(std::span<const std::uint8_t> content) {
    const ByteReader r(content);
    // Every step moves on by at least two bytes, so the walk ends within the content.
    std::uint64_t at = 2;
    while (at < r.size() && r.u8(at) == 0xFF) {
        if (!r.has(at, 4)) return {};
        const std::uint8_t marker = r.u8(at + 1);
        const std::uint16_t length = *Be16(r, at + 2);
        if (marker == kJpegBaselineFrame) {
            const auto height = Be16(r, at + 5);
            const auto width = Be16(r, at + 7);
            if (!height || !width) return {};
            if (*height != 0) return PixelSize{*width, *height};
        }
        at += length + 2u;
    }
    return {};
}

std::optional<PixelSize> PngSize(std::span<const std::uint8_t> content) {
    const ByteReader r(content);
    if (r.chars(0, 4) != "\x89PNG" || r.chars(12, 4) != "IHDR") return {};
    const auto width = Be32(r, 16);
    const auto height = Be32(r, 20);
    if (!width || !height) return {};
    return PixelSize{*width, *height};
}

std::optional<PixelSize> GifSize(std::span<const std::uint8_t> content) {
    const ByteReader r(content);
    if (r.size() < 10 || r.chars(0, 4) != "GIF8") return {};
    return PixelSize{r.u16(6), r.u16(8)};
}

std::optional<PixelSize> BmpSize(std::span<const std::uint8_t> content) {
    if (const auto h = ReadBmpHeader(content)) return h->size;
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
    if (format != "BMP") return true;
    const auto h = ReadBmpHeader(content);
    if (!h || h->compression != kBmpUncompressed) return true;
    if (h->bitsPerPixel == 0 || h->bitsPerPixel > 32) return true;
    const std::int64_t rowBytes = (size->width * h->bitsPerPixel + 31) / 32 * 4;
    const std::int64_t end = static_cast<std::int64_t>(h->pixelOffset) + rowBytes * size->height;
    return end <= static_cast<std::int64_t>(content.size());
}

} // namespace dorvane
