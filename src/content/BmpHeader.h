#pragma once
// The header of a Windows or OS/2 bitmap in each of its forms: the OS/2 1.x core header
// (12 bytes, 16-bit sides), the OS/2 2.x header (16 or 64 bytes) and the Windows headers
// (40, 52, 56, 108 and 124 bytes, signed 32-bit sides; a negative height stores the rows
// top-down).

#include <cstdint>
#include <optional>

#include "base/ByteReader.h"

namespace dorvane {

struct BmpHeader {
    std::uint32_t fileSize = 0; // as the file header states it
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: top-down rows
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 and 6 bit fields, 4 JPEG, 5 PNG
};

inline constexpr std::uint32_t kBmpFileHeaderBytes = 14;

// Nothing when the bytes do not start with "BM" and one of the header forms above.
std::optional<BmpHeader> ReadBmpHeader(const ByteReader& bytes);

// Bytes of one stored row of pixels (rows are padded to 4 bytes); none for a width or
// depth no row can have.
std::optional<std::uint64_t> BmpRowBytes(const BmpHeader& h);

} // namespace dorvane
