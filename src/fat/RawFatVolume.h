#pragma once
// A FAT32 volume as the cluster scan reads it: the geometry the volume probe stored in the
// drive, the bytes through the raw reader, the links through RawNextCluster.

#include <cstdint>
#include <string>
#include <vector>

#include "fat/FatFolderSource.h"
#include "fat/FatGeometry.h"

namespace dorvane {

class ScanContext;

class RawFatVolume final : public FatFolderSource {
  public:
    explicit RawFatVolume(ScanContext& ctx);
    // Clusters counted in another numbering than the probed one (a volume formatted over).
    RawFatVolume(ScanContext& ctx, const FatGeometry& geometry);

    int Kind() const override { return 2; }
    std::uint32_t RootCluster() const override;
    std::uint32_t ClusterBytes() const override;
    // 2 up to the probe's cluster count (in another numbering: clusters inside the region).
    bool ValidCluster(std::uint64_t c) const override;
    std::int64_t FolderClusterLimit() const override;
    std::uint32_t EndValue() const override;
    // ((c - 2) x sectors per cluster + first data sector) x sector bytes; -1 when it does
    // not fit (a read there fails).
    std::int64_t ClusterOffset(std::uint64_t cluster) const override;
    std::int64_t RootRegionOffset() const override { return 0; }
    std::int64_t RootRegionBytes() const override { return 0; }
    std::size_t Read(void* dest, std::uint32_t count, std::int64_t offset) override;
    // Free wins in a deleted folder; an unreadable entry ends the folder.
    std::uint32_t FolderLink(std::uint32_t cluster, bool deletedFolder) override;

    // Bytes from cluster 2 to the region's end: no file of the volume holds more.
    std::int64_t DataBytes() const;

  private:
    ScanContext& ctx_;
    FatGeometry geometry_;
    bool probed_ = true;
};

// The cluster scan's walk of the FAT32 folder tree the probe found, from its root
// cluster: "Analyzing FAT32 table(s)...", the walk, "Begin surface scan ...". The folder
// clusters it read go to walked when given.
void AnalyzeFat32Tables(ScanContext& ctx, std::vector<std::uint32_t>* walked = nullptr);

// The walk of one folder and what lies below it (a root is named "X:", parent id 4).
void WalkFatFolderRaw(ScanContext& ctx, std::uint32_t cluster, const std::string& name, bool deleted,
                      std::int32_t parentId);

} // namespace dorvane
