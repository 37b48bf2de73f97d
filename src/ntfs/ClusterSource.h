#pragma once
// What writing a stream's clusters needs of a volume: its cluster size and count, a
// cluster read that says what it could not get, and the stop request. The volume of a
// Default scan and the geometry guessed for a record found by the cluster scan both
// serve.

#include <cstdint>
#include <vector>

#include "volume/ReadDamage.h"

namespace dorvane {

// Clusters that did not read as the disk's own: First is counted from the start of the
// request.
struct ClusterSpan {
    std::int64_t First = 0;
    std::int64_t Count = 0;
};

class ClusterSource {
  public:
    virtual ~ClusterSource() = default;
    virtual std::uint64_t ClusterBytes() const = 0;
    virtual std::int64_t VolumeClusters() const = 0;
    // count clusters at lcn into dest. Bytes that are not the disk's own (unreadable, past
    // the end of the source or of the volume) are zeros. Returns how many clusters hold such
    // bytes, and adds where they are to damagedAt when given.
    virtual std::int64_t ReadClusters(std::int64_t lcn, std::int64_t count, std::uint8_t* dest,
                                      std::vector<ClusterSpan>* damagedAt = nullptr) = 0;
    // Running totals of what reads could not get; compare two snapshots to learn whether
    // the bytes read in between were all real.
    virtual const ReadDamage& Damage() const = 0;
    // Where cluster lcn lies on the drive's device; below 0 when not known.
    virtual std::int64_t DeviceOffsetOf(std::int64_t /*lcn*/) const { return -1; }
    virtual bool StopRequested() const = 0;
};

} // namespace dorvane
