/*
 * Checks UTF-8 one sequence at a time. Utf8SequenceLength accepts only well-formed sequences.
 * ValidUtf8 copies those and turns each rejected byte into U+FFFD, then resumes at the next byte.
 * PrintableUtf8 works on that result to escape control characters.
 */
#include "base/Utf8.h"

#include <cstdint>

#include <fmt/format.h>

namespace dorvane {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    // at must be below text.size(), because the first byte is read before any length check.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::size_t left = text.size() - at;
    const std::uint8_t b0 = byte(0);
    if (b0 < 0x80) return 1;
    std::size_t n = 0;
    std::uint8_t lo = 0x80, hi = 0xBF; // the second byte's range (Unicode table 3-7)
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0x80..0xBF are continuation
    // bytes, so all of these reach the final else.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        // Example: E0 80 80 is rejected because 0x80 is below 0xA0, and ValidUtf8 then writes
        // three U+FFFD.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (left < n || byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return n;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8SequenceLength(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

std::string PrintableUtf8(std::string_view text) {
    const std::string valid = ValidUtf8(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto b = static_cast<unsigned char>(valid[i]);
        if (b < 0x20 || b == 0x7F) {
            out += fmt::format("\\x{:02X}", b);
        } else if (b == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xA0) {
            // U+0080..U+009F: C1 controls (CSI among them), as dangerous as ESC.
            out += fmt::format("\\u{:04X}", static_cast<unsigned char>(valid[++i]));
        } else {
            out += valid[i];
        }
    }
    return out;
}

} // namespace dorvane
