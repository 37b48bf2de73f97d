#pragma once
// Building NTFS multi-sector structures (file records, index blocks) as they go to disk:
// the inverse of the readers' fix-ups, the empty record every free slot becomes, and the
// stream-to-volume mapping that says where their bytes lie.

#include <cstdint>
#include <span>
#include <vector>

#include "ntfs/RunMap.h"

namespace dorvane {

// Moves the last two bytes of every 512-byte stride into the update-sequence array and
// puts usn there instead, as a structure is stored. False (nothing changed) when the
// array does not fit or does not cover the strides exactly.
bool ProtectFixups(std::span<std::uint8_t> block, std::uint16_t usn);

// A free file record as a formatter leaves it: "FILE", the update-sequence array, no
// attributes, not in use; with the record's number, its sequence number kept, and the
// fix-ups applied for storage. usaOffset: 0x30 (NTFS 3.1) or 0x2A (3.0, no number field).
std::vector<std::uint8_t> CleanFileRecord(std::uint32_t recordBytes, std::uint32_t number,
                                          std::uint16_t sequence, std::uint16_t usn, std::uint16_t usaOffset);

// The next update sequence number after usn (never 0 or 0xFFFF).
std::uint16_t NextUsn(std::uint16_t usn);

// Zeros bytes [from, to) of block; true when one of them was not zero already.
bool ZeroSpan(std::span<std::uint8_t> block, std::uint64_t from, std::uint64_t to);

struct VolumeExtent {
    std::int64_t offset = 0; // from the volume's first byte
    std::int64_t bytes = 0;
};

// Where [offset, offset + count) of a stream lies on the volume; false when a byte of it
// lies in no run, in a hole, or past the volume's clusters.
bool MapStreamBytes(const RunMap& runs, std::uint64_t clusterBytes, std::int64_t volumeClusters,
                    std::int64_t offset, std::int64_t count, std::vector<VolumeExtent>& out);

} // namespace dorvane
