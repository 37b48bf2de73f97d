#pragma once
// LZNT1, the compression of NTFS-compressed files: a sequence of chunks, each a 16-bit
// header (size - 3 in bits 0-11, compressed flag in bit 15) and up to 4,096 bytes of
// output, as literals and back-references whose split of length and displacement bits
// depends on the position within the chunk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace dorvane {

// Expands src into dst; the number of bytes produced, or nullopt when the data is not
// valid LZNT1. Stops at a zero chunk header, at the end of src, or when dst is full.
// A chunk that expands to fewer than 4,096 bytes and is followed by another is padded
// with zeros, as the chunks of one compression unit each stand for 4,096 bytes.
std::optional<std::size_t> Lznt1Decompress(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst);

} // namespace dorvane
