/*
 * Converts UTF-16LE code units to UTF-8. Valid surrogate pairs are joined into one code point, and
 * lone surrogates and U+FFFF become "?". AppendCodePoint does the 1- to 4-byte UTF-8 encoding of
 * each code point.
 */
#include "ntfs/Utf16.h"

#include <cstdint>

namespace dorvane {

namespace {

void AppendCodePoint(std::uint32_t cp, std::string& out) {
    // The byte count follows the UTF-8 ranges: one byte below 0x80, two below 0x800, three below
    // 0x10000, four above.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

void AppendUtf16Le(const ByteReader& src, std::string& out) {
    const std::size_t units = src.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = src.u16(i * 2);
        // A high surrogate is joined only when a low surrogate follows: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = src.u16((i + 1) * 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendCodePoint(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
                ++i;
                continue;
            }
        }
        // Reached for a high surrogate without a partner and for a lone low surrogate.
        if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFF) {
            out.push_back('?');
            continue;
        }
        AppendCodePoint(u, out);
    }
}

} // namespace dorvane
