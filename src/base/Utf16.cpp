/*
 * Converts UTF-16 to UTF-8 through one template that takes a unit accessor, so a char16_t array
 * and a little-endian byte buffer share the same decoding. A high surrogate followed by a low one
 * becomes one code point. Any other surrogate, and U+FFFF, become "?".
 */
#include "base/Utf16.h"

#include <cstdint>

namespace dorvane {

namespace {

void AppendCodePoint(std::uint32_t cp, std::string& out) {
    // Example: U+00E9 gives C3 A9 (0xC0|3, then 0x80|0x29). A surrogate pair never goes past
    // U+10FFFF, so four bytes are enough.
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

// Decodes count units fetched by unit(i).
template <class Unit>
void Append(std::size_t count, Unit unit, std::string& out) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t u = unit(i);
        // A high surrogate that is the last unit, or that is not followed by a low surrogate,
        // falls through to "?", and the next unit is then decoded on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            const std::uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                AppendCodePoint(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
                ++i;
                continue;
            }
        }
        if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFF)
            out.push_back('?');
        else
            AppendCodePoint(u, out);
    }
}

} // namespace

void AppendUtf16(const char16_t* units, std::size_t count, std::string& out) {
    Append(
        count, [units](std::size_t i) { return static_cast<std::uint32_t>(units[i]); }, out);
}

void AppendUtf16Le(const ByteReader& src, std::string& out) {
    // There are size()/2 units, so the loop never reads past the buffer.
    Append(
        src.size() / 2, [&src](std::size_t i) { return static_cast<std::uint32_t>(src.u16(i * 2)); }, out);
}

} // namespace dorvane
