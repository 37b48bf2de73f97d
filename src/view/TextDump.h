#pragma once
// What the text and hex previews show, as lines of UTF-8 text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

inline constexpr std::size_t kTextPreviewLines = 60;
// One line of a text preview is cut here: a file of one endless line must not become a
// picture of unbounded height.
inline constexpr std::size_t kTextPreviewLineBytes = 1024;
inline constexpr std::size_t kHexDumpBytes = 1024;
inline constexpr std::size_t kHexBytesPerLine = 16;

// Bytes of a text file as UTF-8: valid UTF-8 stays, every other byte is read as
// Windows-1252 (the code page deleted Windows text files are most often in); NUL
// becomes a space.
void AppendAnsiAsUtf8(std::string& out, std::string_view bytes);
std::string AnsiToUtf8(std::string_view bytes);

// The first 60 lines, line breaks CR LF, lone CR and lone LF alike; a leading UTF-8
// byte-order mark is dropped.
std::vector<std::string> TextPreviewLines(std::span<const std::uint8_t> content);

// The first 1024 bytes, 16 a line: "%3.3x:", then " %2.2x" per byte (three spaces past
// the end), two spaces, then the bytes as characters (0 as a space, others outside
// 32..126 as ".").
std::vector<std::string> HexDumpLines(std::span<const std::uint8_t> content);

} // namespace dorvane
