#pragma once
// FAT short names are stored in the OEM code page; we read them as code page 437.

#include <cstdint>
#include <string>

namespace dorvane {

// Appends the UTF-8 form of one code-page-437 byte.
void AppendCp437(std::uint8_t byte, std::string& out);

} // namespace dorvane
