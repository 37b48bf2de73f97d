#pragma once
// UTF-16LE names from disk to UTF-8 text.

#include <string>

#include "volume/ByteReader.h"

namespace dorvane {

// Appends the UTF-16LE code units of src (an odd last byte is ignored) to out as UTF-8.
// An unpaired surrogate or U+FFFF becomes "?".
void AppendUtf16Le(const ByteReader& src, std::string& out);

} // namespace dorvane
