#pragma once
// Reading allocation bitmaps (bit n of byte n / 8 set: item n in use). Bits past the end
// of the bitmap count as in use: nothing can be said to be free there.

#include <cstdint>
#include <vector>

namespace dorvane {

bool BitInUse(const std::vector<std::uint8_t>& bitmap, std::int64_t n);

// Clear bits among count bits from start.
std::int64_t CountClearBits(const std::vector<std::uint8_t>& bitmap, std::int64_t start, std::int64_t count);

} // namespace dorvane
