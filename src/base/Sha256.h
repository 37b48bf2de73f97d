#pragma once
// SHA-256 of the bytes written for a recovered file (a report names each file by it).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvane {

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

} // namespace dorvane
