#pragma once
// Big-endian reads over the bounds-checked reader: picture headers and Motorola-order
// EXIF blocks store their numbers this way.

#include <cstdint>
#include <optional>

#include "base/ByteReader.h"

namespace dorvane {

inline std::optional<std::uint16_t> Be16(const ByteReader& r, std::uint64_t offset) {
    if (!r.has(offset, 2)) return {};
    return static_cast<std::uint16_t>(r.u8(offset) << 8 | r.u8(offset + 1));
}

inline std::optional<std::uint32_t> Be32(const ByteReader& r, std::uint64_t offset) {
    if (!r.has(offset, 4)) return {};
    return static_cast<std::uint32_t>(r.u8(offset)) << 24 |
           static_cast<std::uint32_t>(r.u8(offset + 1)) << 16 |
           static_cast<std::uint32_t>(r.u8(offset + 2)) << 8 | r.u8(offset + 3);
}

} // namespace dorvane
