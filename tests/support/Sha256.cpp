/*
 * Hashes a whole file read in binary mode, using the shared Sha256Hex.
 */
#include "support/Sha256.h"

#include <fstream>
#include <iterator>

namespace dorvane::test {

std::string FileSha256Hex(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return Sha256Hex(bytes);
}

} // namespace dorvane::test
