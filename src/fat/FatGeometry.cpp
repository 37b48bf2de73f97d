/*
 * Works out where a FAT volume's clusters lie, using folder starts whose "." entry names the
 * cluster they sit in. SectorOf and ClusterAt convert between cluster numbers and sectors for one
 * geometry. InferFatGeometries first assigns each start to the probed geometry when it fits. Then,
 * round by round, the remaining aligned starts vote for a (data start, cluster size) pair; the
 * winner is added and the starts it explains are removed. folderGeometry indexes into the returned
 * vector, so the two belong together.
 */
#include "fat/FatGeometry.h"

#include <algorithm>
#include <unordered_map>

#include "base/CheckedMath.h"
#include "volume/FatBootSector.h"

namespace dorvane {

namespace {

// Votes are taken from this many starts at most: enough to tell numberings apart, and a
// bound on the work however many folders a volume held.
constexpr std::size_t kMaxVoters = 200000;

// A start fits when its cluster is a data cluster, its offset is sector-aligned, and g puts that
// cluster at exactly that sector. For example, DataStart 100, 8 sectors per cluster and Self 5
// give sector 124, so offset 124 * 512 fits.
bool Fits(const FatGeometry& g, const FoundFatFolderStart& f, std::uint32_t sectorBytes) {
    return f.Self >= 2 && f.Offset % sectorBytes == 0 && g.SectorOf(f.Self) == f.Offset / sectorBytes;
}

} // namespace

// Cluster 5 with 4 sectors per cluster and DataStart 1000 gives 1000 + 3 * 4 = 1012.
std::int64_t FatGeometry::SectorOf(std::int64_t cluster) const {
    if (cluster < 2 || !Known()) return -1;
    const auto at =
        CheckedAdd(CheckedMul<std::int64_t>(cluster - 2, SectorsPerCluster).value_or(-1), DataStart);
    // A negative or overflowing sum is reported as -1, not as a sector.
    return at && *at >= 0 ? *at : -1;
}

std::int64_t FatGeometry::ClusterAt(std::int64_t sector) const {
    if (!Known() || sector < DataStart) return -1;
    // Rounds down, so every sector inside a cluster maps to it. With DataStart 1000 and 4 sectors
    // per cluster, sector 1014 gives 14 / 4 + 2 = 5.
    return (sector - DataStart) / SectorsPerCluster + 2;
}

std::vector<FatGeometry> InferFatGeometries(std::span<const FoundFatFolderStart> starts,
                                            std::uint32_t sectorBytes, const FatGeometry& probed,
                                            std::size_t maxFormer, std::vector<int>& folderGeometry) {
    std::vector<FatGeometry> out;
    folderGeometry.assign(starts.size(), -1);
    if (sectorBytes == 0) return out;
    std::vector<std::size_t> open;
    // The probed geometry takes index 0, which matches the 0 written into folderGeometry below.
    if (probed.Known()) out.push_back(probed);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // Only starts with a data cluster and an aligned offset become voters; any other start
        // stays -1.
        if (probed.Known() && Fits(probed, starts[i], sectorBytes))
            folderGeometry[i] = 0;
        else if (starts[i].Self >= 2 && starts[i].Offset % sectorBytes == 0)
            open.push_back(i);
    }
    std::unordered_map<std::uint64_t, std::uint32_t> votes;
    // A winner needs two votes, so a single remaining start cannot produce a new numbering.
    for (std::size_t round = 0; round < maxFormer && open.size() >= 2; ++round) {
        votes.clear();
        FatGeometry best;
        std::uint32_t bestVotes = 0;
        for (std::size_t n = 0; n < open.size() && n < kMaxVoters; ++n) {
            const FoundFatFolderStart& f = starts[open[n]];
            const std::int64_t sector = f.Offset / sectorBytes;
            // For each power-of-two cluster size, the start votes for the data start that would
            // put its cluster at its sector. For example, sector 2000, Self 10 and size 4 vote for
            // 2000 - 32 = 1968.
            for (std::uint32_t spc = 1; spc * sectorBytes <= kMaxFatClusterBytes; spc *= 2) {
                const std::int64_t start = sector - (static_cast<std::int64_t>(f.Self) - 2) * spc;
                // The data start only shrinks as the size doubles, so once it is negative every
                // larger size is negative too.
                if (start < 0) break;
                // Sectors fit in 48 bits of any real region; the cluster size in the rest.
                const std::uint64_t key = (static_cast<std::uint64_t>(start) << 8) | spc;
                const std::uint32_t v = ++votes[key];
                const FatGeometry g{start, spc};
                // Ties go to the smaller cluster size, then the earlier data start, so the winner
                // does not depend on the order of the starts.
                if (v > bestVotes ||
                    (v == bestVotes && (spc < best.SectorsPerCluster ||
                                        (spc == best.SectorsPerCluster && start < best.DataStart)))) {
                    bestVotes = v;
                    best = g;
                }
            }
        }
        // With fewer than two votes no remaining numbering is shared, so later rounds could find
        // nothing either.
        if (bestVotes < 2) break;
        const int index = static_cast<int>(out.size());
        out.push_back(best);
        // Starts the winner explains get its index and leave the pool, so the next round, with
        // fresh votes, counts only the rest.
        std::erase_if(open, [&](std::size_t i) {
            if (!Fits(best, starts[i], sectorBytes)) return false;
            folderGeometry[i] = index;
            return true;
        });
    }
    return out;
}

} // namespace dorvane
