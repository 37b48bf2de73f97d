#pragma once
// UTF-16 text from disk (long names, index files) to UTF-8.

#include <cstddef>
#include <string>

namespace dorvane {

// Appends count units; an unpaired surrogate or U+FFFF becomes "?".
void AppendUtf16(const char16_t* units, std::size_t count, std::string& out);

} // namespace dorvane
