#include "view/TextDump.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace dorvane {
namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void PutCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of a valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (s.size() - i < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

} // namespace

void AppendAnsiAsUtf8(std::string& out, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += b == 0 ? ' ' : static_cast<char>(b);
            ++i;
            continue;
        }
        if (const std::size_t n = Utf8Length(bytes, i)) {
            out.append(bytes.substr(i, n));
            i += n;
            continue;
        }
        if (b < 0xA0) {
            const std::uint16_t cp = kCp1252High[b - 0x80];
            PutCodePoint(out, cp ? cp : '?');
        } else {
            PutCodePoint(out, b);
        }
        ++i;
    }
}

std::string AnsiToUtf8(std::string_view bytes) {
    std::string out;
    AppendAnsiAsUtf8(out, bytes);
    return out;
}

std::vector<std::string> TextPreviewLines(std::span<const std::uint8_t> content) {
    std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size() && lines.size() < kTextPreviewLines) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (line.size() > kTextPreviewLineBytes) {
            line = line.substr(0, kTextPreviewLineBytes);
            // Do not split a UTF-8 sequence: back off over continuation bytes.
            std::size_t keep = line.size();
            while (keep > 0 && keep > line.size() - 4 &&
                   (static_cast<unsigned char>(text[at + keep]) & 0xC0) == 0x80)
                --keep;
            line = line.substr(0, keep);
        }
        lines.push_back(AnsiToUtf8(line));
        at = end;
        if (at < text.size()) at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
    }
    return lines;
}

std::vector<std::string> HexDumpLines(std::span<const std::uint8_t> content) {
    const std::size_t n = std::min(content.size(), kHexDumpBytes);
    std::vector<std::string> lines;
    lines.reserve((n + kHexBytesPerLine - 1) / kHexBytesPerLine);
    char buf[8];
    for (std::size_t row = 0; row < n; row += kHexBytesPerLine) {
        std::string line;
        std::snprintf(buf, sizeof buf, "%3.3x:", static_cast<unsigned>(row));
        line += buf;
        for (std::size_t k = 0; k < kHexBytesPerLine; ++k) {
            if (row + k < n) {
                std::snprintf(buf, sizeof buf, " %2.2x", static_cast<unsigned>(content[row + k]));
                line += buf;
            } else {
                line += "   ";
            }
        }
        line += "  ";
        for (std::size_t k = 0; k < kHexBytesPerLine && row + k < n; ++k) {
            const std::uint8_t b = content[row + k];
            line += b == 0 ? ' ' : (b < 32 || b > 126) ? '.' : static_cast<char>(b);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace dorvane
