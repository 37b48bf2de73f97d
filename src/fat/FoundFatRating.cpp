#include "fat/FoundFatRating.h"

#include <algorithm>

#include "base/CheckedMath.h"
#include "engine/FileInfo.h"
#include "engine/ScanContext.h"
#include "fat/FatCondition.h"
#include "fat/FatUseMap.h"

namespace dorvane {

FoundFatRater::FoundFatRater(ScanContext& ctx, const FatUseMap& use, std::vector<FatGeometry> geometries,
                             int current)
    : ctx_(ctx), use_(use), geometries_(std::move(geometries)), current_(current),
      sectorBytes_(ctx.drive.SectorBytes ? ctx.drive.SectorBytes : 512) {
    const DriveInfo& d = ctx.drive;
    sourceSectors_ = d.TotalSectors;
    const std::int64_t device = ctx.raw ? ctx.raw->DeviceLength() : 0;
    // A cut image ends before the volume it holds.
    if (device > 0)
        sourceSectors_ =
            std::min(sourceSectors_, std::max<std::int64_t>(device - d.RegionStart, 0) / sectorBytes_);
}

std::int64_t FoundFatRater::Extent(int geometry, std::int64_t first, std::int64_t size,
                                   std::int64_t& start) const {
    if (geometry < 0 || geometry >= static_cast<int>(geometries_.size()) || size <= 0) return 0;
    const FatGeometry& g = geometries_[static_cast<std::size_t>(geometry)];
    start = g.SectorOf(first);
    if (start < 0) return 0;
    const std::int64_t sectors = (size + sectorBytes_ - 1) / sectorBytes_;
    // No file holds more than the data area of its numbering: a larger size is a damaged
    // entry, which claims no cluster another file may need.
    const DriveInfo& d = ctx_.drive;
    const bool probed = g == FatGeometry{d.FatDataStart, d.FatSectorsPerCluster};
    const std::int64_t dataSectors =
        probed ? SaturatingMul(d.FatClusters, g.SectorsPerCluster) : d.TotalSectors - g.DataStart;
    if ((probed ? d.FatClusters : d.TotalSectors) > 0 && sectors > dataSectors) return 0;
    return std::min(sectors, INT64_MAX - start);
}

void FoundFatRater::Claim(std::uint32_t owner, int geometry, std::int64_t first, std::int64_t size,
                          double created, std::uint8_t hundredths, bool former) {
    std::int64_t start = 0;
    const std::int64_t sectors = Extent(geometry, first, size, start);
    if (sectors > 0) pending_.push_back({owner, start, sectors, created, hundredths, former});
}

void FoundFatRater::ClaimCurrent(std::uint32_t owner, std::int64_t first, std::int64_t size, double created) {
    std::int64_t start = 0;
    const std::int64_t sectors = Extent(current_, first, size, start);
    // Written after the format: later than every file of the volume formatted over.
    if (sectors > 0) claims_.Add(start, sectors, owner, created + 1e6, 0);
}

void FoundFatRater::Settle() {
    // Two files live at the format had their clusters apart: one that seems to run into
    // another's first cluster was fragmented, and its claim ends there.
    std::vector<std::int64_t> formerStarts;
    for (const Pending& p : pending_)
        if (p.Former) formerStarts.push_back(p.Start);
    std::sort(formerStarts.begin(), formerStarts.end());
    for (const Pending& p : pending_) {
        std::int64_t sectors = p.Sectors;
        if (p.Former) {
            const auto next = std::upper_bound(formerStarts.begin(), formerStarts.end(), p.Start);
            if (next != formerStarts.end()) sectors = std::min(sectors, *next - p.Start);
        }
        claims_.Add(p.Start, sectors, p.Owner, p.Created, p.Hundredths);
    }
    pending_.clear();
    claims_.Sort();
}

// Clusters i0 .. i1 of a file (counted from 0 at sector start, the last one ending at
// end) that the volume there now leaves free: walked by runs of its free clusters, so
// that no file's length sets the work.
std::int64_t FoundFatRater::FreeNow(const FatGeometry& g, std::int64_t start, std::int64_t end,
                                    std::int64_t i0, std::int64_t i1) const {
    const std::int64_t spc = g.SectorsPerCluster;
    const auto clusterStart = [&](std::int64_t i) { return start + i * spc; };
    const auto clusterEnd = [&](std::int64_t i) { return std::min(start + (i + 1) * spc, end); };
    // The last cluster wholly before sector e, at most i1.
    const auto lastBefore = [&](std::int64_t e) {
        return std::min(i1, e >= end ? (end - start + spc - 1) / spc - 1 : (e - start) / spc - 1);
    };
    const FatGeometry& now = geometries_[static_cast<std::size_t>(current_)];
    const auto from = static_cast<std::uint64_t>(now.ClusterAt(clusterStart(i0)));
    const auto to = static_cast<std::uint64_t>(now.ClusterAt(clusterEnd(i1) - 1));
    std::int64_t count = 0;
    for (std::uint64_t c = from; c <= to;) {
        const std::uint64_t f0 = use_.NextFree(c, to);
        if (f0 > to) break;
        const std::uint64_t f1 = use_.NextInUse(f0, to) - 1;
        const std::int64_t freeStart =
            std::max(now.SectorOf(static_cast<std::int64_t>(f0)), clusterStart(i0));
        const std::int64_t freeEnd =
            std::min(now.SectorOf(static_cast<std::int64_t>(f1) + 1), clusterEnd(i1));
        const std::int64_t j0 = std::max(i0, (freeStart - start + spc - 1) / spc);
        const std::int64_t j1 = lastBefore(freeEnd);
        if (j1 >= j0) count += j1 - j0 + 1;
        c = f1 + 1;
    }
    return count;
}

int FoundFatRater::Rate(std::uint32_t owner, int geometry, std::int64_t first, std::int64_t size) const {
    if (size <= 0) return 100;
    if (!use_.Loaded() || current_ < 0 || geometry < 0 || geometry >= static_cast<int>(geometries_.size()))
        return kConditionUnknown;
    const FatGeometry& g = geometries_[static_cast<std::size_t>(geometry)];
    const std::uint64_t clusterBytes = std::uint64_t{g.SectorsPerCluster} * sectorBytes_;
    const std::uint64_t n = NeededClusters(size, static_cast<std::uint32_t>(clusterBytes));
    std::int64_t start = 0;
    const std::int64_t sectors = Extent(geometry, first, size, start);
    if (n == 0 || sectors <= 0) return 0;
    const std::int64_t end = start + sectors;
    const std::int64_t spc = g.SectorsPerCluster;
    // The format wrote its boot sectors and tables before the data area; a cut source ends
    // before the volume.
    const std::int64_t low = geometries_[static_cast<std::size_t>(current_)].DataStart;
    const std::int64_t high = std::min(end, sourceSectors_);
    std::int64_t count = 0;
    claims_.ForOwned(owner, start, sectors, [&](std::int64_t from, std::int64_t length) {
        const std::int64_t a = std::max(from, low);
        const std::int64_t b = std::min(from + length, high);
        if (a >= b) return;
        // The file's clusters wholly inside a .. b.
        const std::int64_t i0 = (a - start + spc - 1) / spc;
        const std::int64_t i1 = b >= end ? static_cast<std::int64_t>(n) - 1 : (b - start) / spc - 1;
        if (i1 >= i0) count += FreeNow(g, start, end, i0, i1);
    });
    return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count) * 100 / n, 100));
}

} // namespace dorvane
