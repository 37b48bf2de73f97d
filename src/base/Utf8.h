#pragma once
// Text that goes out to people and tools must be valid UTF-8, whatever a disk held.

#include <string>
#include <string_view>

namespace dorvane {

// text with every byte that does not start or continue a well-formed UTF-8 sequence
// (stray continuation bytes, cut sequences, overlong forms, surrogates, code points past
// U+10FFFF) replaced by U+FFFD, one per bad byte.
std::string ValidUtf8(std::string_view text);

// ValidUtf8, with control characters written as escapes: C0 and DEL as \xHH ("\x1B"),
// C1 as \uHHHH ("\u009B"). For a terminal, a table line, an XML text or a body-file
// field, where a line break or an escape sequence from disk would change what the reader
// sees; the escape still tells which byte the name held.
std::string PrintableUtf8(std::string_view text);

// The length of the well-formed sequence at text[at], 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

} // namespace dorvane
