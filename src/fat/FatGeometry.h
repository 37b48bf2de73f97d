#pragma once
// Where a FAT volume's clusters lie: the sector of cluster 2 and the cluster size. The
// boot sector says so for the volume there now; for one formatted over, the "." entries
// of its old folders say so, each naming the cluster it lies in.

#include <cstdint>
#include <span>
#include <vector>

#include "fat/FatEntryScan.h"

namespace dorvane {

struct FatGeometry {
    std::int64_t DataStart = 0; // sector of cluster 2, from the region's start
    std::uint32_t SectorsPerCluster = 0;

    bool Known() const { return SectorsPerCluster != 0; }
    // First sector of cluster; -1 below cluster 2 or past the 64-bit range.
    std::int64_t SectorOf(std::int64_t cluster) const;
    // The cluster holding sector; -1 before the data area or without a geometry.
    std::int64_t ClusterAt(std::int64_t sector) const;
    friend bool operator==(const FatGeometry&, const FatGeometry&) = default;
};

// The numberings the found folder starts agree on. The probed one (when known) comes
// first and keeps every start it fits; then, best first, each numbering that at least two
// of the remaining starts share (a cluster size up to 64 KiB), at most maxFormer of them.
// folderGeometry gets, for every start, the index of the numbering it fits, or -1.
std::vector<FatGeometry> InferFatGeometries(std::span<const FoundFatFolderStart> starts,
                                            std::uint32_t sectorBytes, const FatGeometry& probed,
                                            std::size_t maxFormer, std::vector<int>& folderGeometry);

} // namespace dorvane
