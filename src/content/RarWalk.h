#pragma once
// Where a RAR archive ends, block by block: RAR 1.5-4.x (7-byte signature, 16-bit header
// CRCs) and RAR 5 (8-byte signature, CRC-32 headers with variable-length numbers). The
// end is after the end-of-archive block; an archive without one (RAR before 2.9 wrote
// none) ends after its last whole block whose header CRC holds.

#include <cstdint>

#include "content/ContentSource.h"

namespace dorvane {

struct RarBlock {
    std::uint64_t offset = 0;      // of the block's first byte
    std::uint64_t headerBytes = 0; // the whole header (RAR 5: with its CRC and size fields)
    std::uint64_t dataBytes = 0;   // packed data after the header
    std::uint8_t type = 0;         // RAR 4: 0x72..0x7B; RAR 5: 1..5
    bool crcGood = false;
};

class RarBlocks {
  public:
    virtual ~RarBlocks() = default;
    virtual void Block(const RarBlock& block) = 0;
};

struct RarEnd {
    WalkStatus status = WalkStatus::Broken;
    std::uint64_t end = 0;
    bool rar5 = false;
    bool endBlock = false;          // ended by its end-of-archive block
    std::uint8_t newestVersion = 0; // RAR 4: highest version needed to unpack a file
    std::uint32_t badCrcs = 0;      // headers whose CRC did not hold
};

// blocks (may be null) hears of every block walked, whole or not.
RarEnd FindRarEnd(ByteWindow& window, RarBlocks* blocks);

// "Rar!" 1A 07 00 (RAR 1.5-4.x) or "Rar!" 1A 07 01 00 (RAR 5).
bool IsRarSignature(const ByteReader& first);

} // namespace dorvane
