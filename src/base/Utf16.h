#pragma once
// UTF-16 text from disk (long names, file records, index files) to UTF-8. An unpaired
// surrogate or U+FFFF becomes "?".

#include <cstddef>
#include <string>

#include "base/ByteReader.h"

namespace dorvane {

// Appends count code units.
void AppendUtf16(const char16_t* units, std::size_t count, std::string& out);
// Appends the UTF-16LE code units of src; an odd last byte is ignored.
void AppendUtf16Le(const ByteReader& src, std::string& out);

} // namespace dorvane
