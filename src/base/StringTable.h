#pragma once
// The texts and raw-data resources built into the program: the last source of the
// text chain, and the fallback of raw-data lookups.

#include <cstdint>
#include <span>
#include <string_view>

namespace dorvane {

class StringTable {
  public:
    // Built-in text of string-table entry `entry`; empty when the table has none.
    static std::string_view Text(int entry);
    // Built-in raw-data resource by key ("#150" for a number, else the name); empty when none.
    static std::span<const std::uint8_t> RawData(std::string_view key);
};

} // namespace dorvane
