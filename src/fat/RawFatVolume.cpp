/*
 * Implements the folder source the FAT walk reads through, over the raw reader. The geometry is
 * either the probed one from the drive or one given for a record of a volume formatted over, and
 * probed_ records which. That flag switches ValidCluster and DataBytes between bounding by the
 * probe's cluster count and bounding by the drive's sectors. Bytes come from RawReadAt and links
 * from RawNextCluster. The two free functions build a volume on the probed geometry and hand it to
 * a FatFolderWalk in Raw mode.
 */
#include "fat/RawFatVolume.h"

#include <algorithm>

#include "base/CheckedMath.h"
#include "base/MessageIds.h"
#include "engine/ScanContext.h"
#include "fat/FatFolderWalk.h"
#include "fat/RawFatTable.h"
#include "volume/FatBootSector.h"

namespace dorvane {

// The probed geometry is taken from the drive, so probed_ keeps its default of true.
RawFatVolume::RawFatVolume(ScanContext& ctx)
    : ctx_(ctx), geometry_{ctx.drive.FatDataStart, ctx.drive.FatSectorsPerCluster} {}

// probed_ is true only when the given geometry equals the probed data start and sectors per
// cluster; any other geometry is bounded by sectors rather than by the cluster count.
RawFatVolume::RawFatVolume(ScanContext& ctx, const FatGeometry& geometry)
    : ctx_(ctx), geometry_(geometry),
      probed_(geometry == FatGeometry{ctx.drive.FatDataStart, ctx.drive.FatSectorsPerCluster}) {}

std::uint32_t RawFatVolume::RootCluster() const {
    return ctx_.drive.FatRootCluster;
}

std::uint32_t RawFatVolume::ClusterBytes() const {
    // Widening before the multiply keeps large products exact, e.g. 128 sectors of 4096 bytes give
    // 524288; a result of 0 makes CopyRawFatFileData return kReadVolumeError.
    const std::uint64_t bytes = std::uint64_t{geometry_.SectorsPerCluster} * ctx_.drive.SectorBytes;
    // No FAT cluster is larger; a bigger product comes from a guess gone wrong.
    return bytes <= kMaxFatClusterBytes ? static_cast<std::uint32_t>(bytes) : 0;
}

bool RawFatVolume::ValidCluster(std::uint64_t c) const {
    // Probed numbering: clusters 2 through FatClusters inclusive are valid.
    if (probed_) return c >= 2 && static_cast<std::int64_t>(c) <= ctx_.drive.FatClusters;
    // Other numbering: the cluster's first sector from SectorOf must lie below TotalSectors;
    // values above INT64_MAX become -1 and fail.
    const std::int64_t sector = c <= INT64_MAX ? geometry_.SectorOf(static_cast<std::int64_t>(c)) : -1;
    return sector >= 0 && sector < ctx_.drive.TotalSectors;
}

std::int64_t RawFatVolume::DataBytes() const {
    const DriveInfo& d = ctx_.drive;
    // For example, 1000 clusters of 4096 bytes give 4096000; in another geometry it is the sectors
    // from DataStart to TotalSectors, clamped at 0, times the sector size.
    if (probed_) return std::max<std::int64_t>(d.FatClusters, 0) * ClusterBytes();
    return std::max<std::int64_t>(d.TotalSectors - geometry_.DataStart, 0) * d.SectorBytes;
}

std::int64_t RawFatVolume::FolderClusterLimit() const {
    return ctx_.drive.FatClusters;
}

std::uint32_t RawFatVolume::EndValue() const {
    return kFat32EndValue;
}

std::int64_t RawFatVolume::ClusterOffset(std::uint64_t cluster) const {
    // Clusters 0 and 1 hold no data, and the cap bounds what SectorOf gets; -1 makes Read return 0
    // because it rejects negative offsets.
    if (cluster < 2 || cluster > static_cast<std::uint64_t>(INT32_MAX) * 2) return -1;
    const std::int64_t sector = geometry_.SectorOf(static_cast<std::int64_t>(cluster));
    const auto at = sector >= 0 ? CheckedMul<std::int64_t>(sector, ctx_.drive.SectorBytes) : std::nullopt;
    return at.value_or(-1);
}

std::size_t RawFatVolume::Read(void* dest, std::uint32_t count, std::int64_t offset) {
    if (!ctx_.raw || offset < 0) return 0;
    const RawResult r = ctx_.raw->RawReadAt(ctx_.drive, dest, count, offset);
    return r.ok ? static_cast<std::size_t>(r.bytes) : 0;
}

std::uint32_t RawFatVolume::FolderLink(std::uint32_t cluster, bool deletedFolder) {
    // An entry no copy could read becomes 0x0FFFFFFF, which is above kFat32EndValue, so the walk
    // ends the folder there.
    return RawNextCluster(ctx_, cluster, deletedFolder).value_or(0x0FFFFFFFu);
}

void WalkFatFolderRaw(ScanContext& ctx, std::uint32_t cluster, const std::string& name, bool deleted,
                      std::int32_t parentId) {
    RawFatVolume volume(ctx);
    FatFolderWalk walk(ctx, volume, FatFolderWalk::Mode::Raw);
    walk.WalkFatFolder(cluster, name, deleted, parentId);
}

void AnalyzeFat32Tables(ScanContext& ctx, std::vector<std::uint32_t>* walked) {
    ctx.Log(ctx.Msg(msg::AnalyzingFat32Tables));
    // Clearing the flag makes RawNextCluster arbitrate between both copies during this walk
    // instead of reading only the second.
    if (ctx.fatSecondCopyOnly) *ctx.fatSecondCopyOnly = false;
    ctx.catalogue.ClearFolders();
    ctx.Progress(0);
    RawFatVolume volume(ctx);
    FatFolderWalk walk(ctx, volume, FatFolderWalk::Mode::Raw);
    // walked is handed over before the root walk so the folder clusters read during it can be
    // recorded.
    walk.LogClusters(walked);
    walk.WalkRoot();
    ctx.Log(ctx.Msg(msg::BeginSurfaceScan));
}

} // namespace dorvane
