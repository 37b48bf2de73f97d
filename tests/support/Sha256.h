#pragma once
// SHA-256 for comparing recovered bytes with a fixture manifest.

#include <filesystem>
#include <string>

#include "base/Sha256.h"

namespace dorvane::test {

using dorvane::Sha256Hex;
// Of a whole file (a recovered one); that of no bytes when it cannot be read.
std::string FileSha256Hex(const std::filesystem::path& file);

} // namespace dorvane::test
