#pragma once
// SHA-256 for comparing recovered bytes with a fixture manifest.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dorvane::test {

class Sha256 {
  public:
    Sha256();
    void Update(const void* data, std::size_t n);
    // Lower-case hex digest; the object is spent afterwards.
    std::string HexDigest();

  private:
    void Block(const std::uint8_t* p);

    std::uint32_t h_[8];
    std::uint8_t buf_[64];
    std::size_t used_ = 0;
    std::uint64_t bits_ = 0;
};

std::string Sha256Hex(std::string_view bytes);
// Of a whole file (a recovered one); that of no bytes when it cannot be read.
std::string FileSha256Hex(const std::filesystem::path& file);

} // namespace dorvane::test
