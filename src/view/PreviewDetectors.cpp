/*
 * Content tests of the preview methods, each looking only at the first bytes. PNG, GIF and BMP are
 * matched by their leading signatures, JPEG by the marker walk, and text by a scan of its bytes.
 */
#include "view/PreviewDetectors.h"

#include <algorithm>

#include "view/ImageHeaders.h"
#include "base/ByteReader.h"

namespace dorvane {
namespace {

constexpr std::size_t kTextTestBytes = 512;
constexpr unsigned kUtf16MarkSum = 0xFF + 0xFE; // the two bytes of either byte order

} // namespace

bool LooksLikePng(std::span<const std::uint8_t> content) {
    return ByteReader(content).chars(0, 4) == "\x89PNG";
}

bool LooksLikeJpeg(std::span<const std::uint8_t> content) {
    // Content that starts with "MZ" is never taken for JPEG, whatever the marker walk would find.
    if (ByteReader(content).chars(0, 2) == "MZ") return false;
    return JpegBaselineSize(content).has_value();
}

bool LooksLikeGif(std::span<const std::uint8_t> content) {
    return content.size() >= 10 && ByteReader(content).chars(0, 4) == "GIF8";
}

bool LooksLikeBmp(std::span<const std::uint8_t> content) {
    return content.size() >= 14 && content[0] == 'B' && content[1] == 'M';
}

bool LooksLikeText(std::span<const std::uint8_t> content) {
    const std::size_t n = std::min(content.size(), kTextTestBytes);
    if (n < 4) return false;
    const ByteReader r(content);
    if (r.chars(0, 4) == "%PDF") return false;
    // Only FF FE or FE FF reach the sum 0x1FD, so this one test catches both UTF-16 byte orders.
    if (unsigned{content[0]} + content[1] == kUtf16MarkSum) return false;
    if (r.chars(0, 3) == "\xEF\xBB\xBF") return true;
    // Only the first 512 bytes are scanned, so binary bytes after them do not stop content from
    // counting as text.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = content[i];
        const bool control = b < 32 && b != 9 && b != 10 && b != 13;
        if (control || b == 127 || b == 255) return false;
    }
    return true;
}

} // namespace dorvane
