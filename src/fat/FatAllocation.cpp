/*
 * Builds a cluster allocation map for a FAT volume by reading every table entry from cluster 2 to
 * the last cluster. A cluster is marked used only when the first table, and the second table when
 * there is one, both give it a non-zero entry.
 */
#include "fat/FatAllocation.h"

#include "engine/ScanContext.h"
#include "fat/FatVolume.h"

namespace dorvane {

AllocationMap FatAllocationMap(ScanContext& ctx) {
    AllocationMap map;
    FatOpenStatus status;
    const std::unique_ptr<FatVolume> volume = FatVolume::Open(ctx, true, status);
    if (!volume || volume->ClusterBytes() == 0 || volume->MaxCluster() < 2) return map;
    const bool twoCopies = volume->Boot().NumFats >= 2;
    const std::uint32_t last = volume->MaxCluster();
    // Clusters 2 through last make last - 1 entries, with index 0 standing for cluster 2.
    map.Reset(std::int64_t{last} - 1, volume->ClusterOffset(2), volume->ClusterBytes());
    // A 64-bit counter keeps the loop from wrapping when last is the largest 32-bit value.
    for (std::uint64_t n = 2; n <= last; ++n) {
        const auto c = static_cast<std::uint32_t>(n);
        // A stop is checked every 65536 clusters and gives an empty map.
        if (c % 65536 == 0 && ctx.Stopped()) return {};
        if (volume->ReadFatEntry(0, c, false) == 0) continue;
        if (twoCopies && volume->ReadFatEntry(1, c, false) == 0) continue;
        map.Mark(std::int64_t{c} - 2);
    }
    return map;
}

} // namespace dorvane
