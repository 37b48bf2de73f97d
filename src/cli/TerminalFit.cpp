#include "cli/TerminalFit.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dorvane::cli {

namespace {

bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset just past the first n characters of text.
std::size_t PrefixBytes(const std::string& text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < text.size(); ++i)
        if (!Continuation(text[i]) && seen++ == n) break;
    return i;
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
    for (char c : text)
        if (!Continuation(c)) ++n;
    return n;
}

std::string FitMiddle(const std::string& text, std::size_t columns) {
    const std::size_t have = TextColumns(text);
    if (have <= columns) return text;
    if (columns == 0) return {};
    const std::size_t keep = columns - 1; // the ellipsis takes one
    const std::size_t head = (keep + 1) / 2;
    const std::size_t tail = keep - head;
    return text.substr(0, PrefixBytes(text, head)) + "\u2026" + text.substr(PrefixBytes(text, have - tail));
}

std::string FitPadded(const std::string& text, std::size_t columns) {
    std::string s = FitMiddle(text, columns);
    s.append(columns - TextColumns(s), ' ');
    return s;
}

} // namespace dorvane::cli
