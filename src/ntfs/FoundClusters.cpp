/*
 * Reads the clusters of a volume that is located only by a byte base inside the drive's region and
 * a cluster size given by the caller, going through ReadRegion. ReadClusters zero-fills its
 * destination, reads in 1 MiB pieces, and after a failed read goes on with single 512-byte
 * sectors. It adds unreadable and missing sectors to damage_, which keeps growing across calls.
 * ReadRange turns a stream's VCNs into clusters through a RunMap and reads each mapped stretch
 * with ReadClusters.
 */
#include "ntfs/FoundClusters.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/CheckedMath.h"
#include "engine/ScanContext.h"
#include "volume/RawReader.h"

namespace dorvane {

namespace {
constexpr std::uint64_t kReadChunk = 1ull << 20;
constexpr std::uint64_t kSector = 512;
} // namespace

SourceRead ReadRegion(ScanContext& ctx, void* dest, std::uint64_t count, std::int64_t offset) {
    // An open raw reader takes precedence over the context's source; with neither, the read fails
    // with EBADF.
    if (ctx.raw && ctx.raw->IsOpen()) {
        const RawResult r = ctx.raw->RawReadAt(ctx.drive, dest, count, offset);
        // A successful raw read reports error 0 even when short, which callers take as the end of
        // the device.
        return {r.bytes, r.ok ? 0 : r.error};
    }
    if (!ctx.source) return {0, EBADF};
    return ctx.source->Read(dest, count, offset);
}

// sectorsPerCluster 8 on a drive with no sector size recorded gives 8 × 512 = 4096-byte clusters.
FoundClusters::FoundClusters(ScanContext& ctx, std::int64_t base, std::uint32_t sectorsPerCluster,
                             std::int64_t clusters)
    : ctx_(ctx), base_(base),
      clusterBytes_(std::uint64_t{sectorsPerCluster} * (ctx.drive.SectorBytes ? ctx.drive.SectorBytes : 512)),
      clusters_(std::max<std::int64_t>(clusters, 0)) {}

std::int64_t FoundClusters::DeviceOffsetOf(std::int64_t lcn) const {
    if (lcn < 0 || lcn >= clusters_) return -1;
    // An offset that overflows, like a cluster outside the volume, is reported as -1.
    const auto at = CheckedMul(lcn, static_cast<std::int64_t>(clusterBytes_));
    return at ? SaturatingAdd(SaturatingAdd(ctx_.drive.RegionStart, base_), *at) : -1;
}

bool FoundClusters::StopRequested() const {
    return ctx_.Stopped();
}

std::int64_t FoundClusters::ReadClusters(std::int64_t lcn, std::int64_t count, std::uint8_t* dest,
                                         std::vector<ClusterSpan>* damagedAt) {
    if (count <= 0 || clusterBytes_ == 0) return 0;
    const std::uint64_t total = static_cast<std::uint64_t>(count) * clusterBytes_;
    std::memset(dest, 0, total);
    // Clusters outside the volume are not read and count as missing. With clusters_ 100, lcn 98
    // and count 4, only 2 are read and the other 2 clusters stay zeros.
    const std::int64_t inside = lcn < 0 || lcn >= clusters_ ? 0 : std::min(count, clusters_ - lcn);
    const std::uint64_t want = static_cast<std::uint64_t>(inside) * clusterBytes_;
    const std::int64_t start =
        base_ +
        static_cast<std::int64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(lcn, 0)) * clusterBytes_);
    std::uint64_t done = 0;
    std::uint64_t unreadable = 0;
    std::uint64_t missing = total - want;
    while (done < want) {
        const std::uint64_t n = std::min(want - done, kReadChunk);
        const SourceRead r = ReadRegion(ctx_, dest + done, n, start + static_cast<std::int64_t>(done));
        if (r.bytes >= n) {
            done += n;
            continue;
        }
        if (r.error == 0) { // the end of the source (a cut image): nothing more to have
            missing += want - done - r.bytes;
            break;
        }
        // A failed read: the rest of this piece sector by sector, so one bad sector costs itself.
        const std::uint64_t end = done + n;
        // Whole sectors already read are kept; a partly read sector is read again on its own. Of
        // 1300 bytes read, 1024 are kept.
        done += r.bytes - r.bytes % kSector;
        while (done < end) {
            const std::uint64_t s = std::min<std::uint64_t>(kSector, end - done);
            const SourceRead one = ReadRegion(ctx_, dest + done, s, start + static_cast<std::int64_t>(done));
            if (one.bytes < s) {
                // A short single-sector read may have filled part of dest, so the whole sector is
                // zeroed again.
                std::memset(dest + done, 0, s);
                if (one.error == 0)
                    missing += s;
                else
                    unreadable += s;
            }
            done += s;
        }
    }
    if (missing == 0 && unreadable == 0) return 0;
    // Byte counts round up to whole sectors: 700 unreadable bytes add 2 unreadable sectors.
    damage_.UnreadableSectors += (unreadable + kSector - 1) / kSector;
    damage_.MissingSectors += (missing + kSector - 1) / kSector;
    // The whole request is recorded as damaged, starting at 0 relative to lcn, not just the bad
    // sectors.
    if (damagedAt) damagedAt->push_back({0, count});
    return count;
}

bool FoundClusters::ReadRange(const RunMap& runs, std::int64_t count, std::uint8_t* dest) {
    std::int64_t vcn = 0;
    while (vcn < count) {
        const VcnMapping m = runs.Map(vcn);
        if (!m.Found || m.Left <= 0) return false;
        const std::int64_t n = std::min(m.Left, count - vcn);
        std::uint8_t* at = dest + static_cast<std::uint64_t>(vcn) * clusterBytes_;
        // A mapping to cluster 0 is read as zeros, like a hole.
        if (m.Lcn == 0)
            std::memset(at, 0, static_cast<std::uint64_t>(n) * clusterBytes_);
        else
            ReadClusters(m.Lcn, n, at);
        vcn += n;
    }
    return true;
}

} // namespace dorvane
