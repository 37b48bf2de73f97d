#pragma once
// Which clusters of a volume its file system still uses, as far as the file system can
// tell: the NTFS volume bitmap or the FAT allocation table, one bit per cluster.

#include <cstdint>
#include <vector>

namespace dorvane {

struct AllocationMap {
    std::vector<std::uint8_t> inUse; // bit n of byte n / 8: cluster n (from origin) in use
    std::int64_t clusters = 0;       // clusters the map covers
    std::int64_t origin = 0;         // volume byte offset of the map's first cluster
    std::uint32_t clusterBytes = 0;

    bool Known() const { return clusterBytes > 0 && clusters > 0; }
    // False before the origin, past the map and where nothing is known.
    bool InUse(std::int64_t volumeOffset) const;
    // The first volume offset at or after volumeOffset that lies in no used cluster.
    std::int64_t EndOfUse(std::int64_t volumeOffset) const;
    // Sets the bit of cluster n, growing nothing: n must be below clusters.
    void Mark(std::int64_t n) {
        inUse[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1u << (n % 8));
    }
    // An all-free map of count clusters.
    void Reset(std::int64_t count, std::int64_t firstOffset, std::uint32_t bytes);
};

} // namespace dorvane
