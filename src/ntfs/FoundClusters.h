#pragma once
// Clusters of a volume known only by the geometry the cluster scan probed or guessed:
// read from the drive's region at a base offset, with a cluster size of its own.

#include <cstdint>
#include <vector>

#include "ntfs/ClusterSource.h"
#include "ntfs/RunMap.h"

namespace dorvane {

class ScanContext;
struct SourceRead;

// count bytes at offset from the drive's region start: through the raw reader when it is
// open, else from the drive's own bytes. Short at the end of the device; error set when a
// read failed.
SourceRead ReadRegion(ScanContext& ctx, void* dest, std::uint64_t count, std::int64_t offset);

class FoundClusters final : public ClusterSource {
  public:
    // base: byte offset of cluster 0 in the drive's region; clusters: how many there are.
    FoundClusters(ScanContext& ctx, std::int64_t base, std::uint32_t sectorsPerCluster,
                  std::int64_t clusters);

    std::uint64_t ClusterBytes() const override { return clusterBytes_; }
    std::int64_t VolumeClusters() const override { return clusters_; }
    std::int64_t ReadClusters(std::int64_t lcn, std::int64_t count, std::uint8_t* dest,
                              std::vector<ClusterSpan>* damagedAt = nullptr) override;
    const ReadDamage& Damage() const override { return damage_; }
    std::int64_t DeviceOffsetOf(std::int64_t lcn) const override;
    bool StopRequested() const override;

    // count clusters of a stream from VCN 0; holes read as zeros. False when a cluster is
    // not mapped.
    [[nodiscard]] bool ReadRange(const RunMap& runs, std::int64_t count, std::uint8_t* dest);

  private:
    ScanContext& ctx_;
    std::int64_t base_;
    std::uint64_t clusterBytes_;
    std::int64_t clusters_;
    ReadDamage damage_;
};

} // namespace dorvane
