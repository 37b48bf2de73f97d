#pragma once
// Text that goes out to people and tools must be valid UTF-8, whatever a disk held.

#include <string>
#include <string_view>

namespace dorvane {

// text with every byte that does not start or continue a well-formed UTF-8 sequence
// (stray continuation bytes, cut sequences, overlong forms, surrogates, code points past
// U+10FFFF) replaced by U+FFFD, one per bad byte.
std::string ValidUtf8(std::string_view text);

// ValidUtf8, and control characters (C0, DEL) as U+FFFD too: for a table line, an XML
// text or a body-file field, where a line break or an escape sequence from disk would
// change what the reader sees.
std::string PrintableUtf8(std::string_view text);

// The length of the well-formed sequence at text[at], 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

} // namespace dorvane
