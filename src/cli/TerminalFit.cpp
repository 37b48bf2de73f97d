#include "cli/TerminalFit.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dorvane::cli {

namespace {

struct Range {
    char32_t first, last;
};

// Not all of Unicode: the blocks a file name is likely to hold, so that Chinese, Japanese
// and Korean names and emoji keep the table's lines.
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};
constexpr Range kZero[] = {
    {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

bool In(char32_t c, const auto& ranges) {
    for (const auto& r : ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The columns of the character whose first byte is text[at]; next is set past it.
std::size_t CharColumns(const std::string& text, std::size_t at, std::size_t& next) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t c = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : more == 1 ? lead & 0x1F : lead;
    next = at + 1;
    for (std::size_t n = 0; n < more && next < text.size() && Continuation(text[next]); ++n, ++next)
        c = (c << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
    if (In(c, kZero)) return 0;
    return In(c, kWide) ? 2 : 1;
}

// Byte offset just past the characters of text that fill at most columns from its start.
std::size_t HeadBytes(const std::string& text, std::size_t columns) {
    std::size_t at = 0, used = 0;
    while (at < text.size()) {
        std::size_t next = 0;
        const std::size_t w = CharColumns(text, at, next);
        if (used + w > columns) break;
        used += w;
        at = next;
    }
    return at;
}

// Byte offset of the characters at text's end that fill at most columns.
std::size_t TailBytes(const std::string& text, std::size_t columns) {
    std::size_t at = text.size(), used = 0;
    while (at > 0) {
        std::size_t start = at - 1;
        while (start > 0 && Continuation(text[start]))
            --start;
        std::size_t next = 0;
        const std::size_t w = CharColumns(text, start, next);
        if (used + w > columns) break;
        used += w;
        at = start;
    }
    return at;
}

} // namespace

std::size_t TerminalColumns(int fd) {
    if (::isatty(fd) != 1) return 0;
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    if (const char* env = std::getenv("COLUMNS")) {
        std::size_t n = 0;
        const char* end = env + std::strlen(env);
        const auto [p, ec] = std::from_chars(env, end, n);
        if (ec == std::errc() && p == end && n > 0 && n < 10000) return n;
    }
    return 80;
}

std::size_t TextColumns(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = 0, next = 0; at < text.size(); at = next)
        n += CharColumns(text, at, next);
    return n;
}

std::string FitMiddle(const std::string& text, std::size_t columns) {
    if (TextColumns(text) <= columns) return text;
    if (columns == 0) return {};
    const std::size_t keep = columns - 1; // the ellipsis takes one
    const std::size_t head = HeadBytes(text, (keep + 1) / 2);
    const std::size_t tail = std::max(head, TailBytes(text, keep / 2));
    return text.substr(0, head) + "\u2026" + text.substr(tail);
}

std::string FitPadded(const std::string& text, std::size_t columns) {
    std::string s = FitMiddle(text, columns);
    s.append(columns - std::min(columns, TextColumns(s)), ' ');
    return s;
}

} // namespace dorvane::cli
