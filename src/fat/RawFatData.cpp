#include "fat/RawFatData.h"

#include <algorithm>
#include <vector>

#include "base/ReadResult.h"
#include "engine/RawAccess.h"
#include "engine/ScanContext.h"
#include "fat/FatData.h"
#include "fat/RawFatTable.h"
#include "fat/RawFatVolume.h"
#include "volume/VolumeProbe.h"

namespace dorvane {

bool FoundOnSurface(const FileInfo& file) {
    return file.RecordSector >= 0;
}

FatGeometry RecordGeometry(const DriveInfo& drive, const FileInfo& file) {
    if (FoundOnSurface(file) && file.AuxOffset > 0 && file.AuxCluster >= 0)
        return {file.AuxCluster, static_cast<std::uint32_t>(file.AuxOffset)};
    return {drive.FatDataStart, drive.FatSectorsPerCluster};
}

ReadResult CopyRawFatFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool /*recovery*/) {
    // The scan's reader when a read-back runs inside the scan; else one for this file.
    const RawUse raw(ctx);
    if (!raw.Ok()) return kReadDiskOpen;
    // A drive no scan has probed in this run has no geometry yet.
    if (ctx.drive.SectorBytes == 0 && !ProbeVolume(ctx.drive, *ctx.raw)) return kReadDiskOpen;

    RawFatVolume volume(ctx, RecordGeometry(ctx.drive, file));
    const std::uint32_t cs = volume.ClusterBytes();
    const std::int64_t size = std::max<std::int64_t>(file.Size, 0);
    if (size == 0) return kReadOk;
    if (cs == 0) return kReadVolumeError;
    // No file holds more than the volume: a larger size is a damaged entry, of which
    // nothing is written as if it were the file.
    if (size > volume.DataBytes()) return kReadRecordBroken;
    const std::int64_t limit = size;
    bool readFailed = false;
    // The walk's records follow the table there now; an entry found by the surface scan
    // may be of a volume formatted over, whose chains are gone.
    const bool followTable = !FoundOnSurface(file);

    std::vector<std::uint8_t> buffer(cs);
    std::int64_t written = 0;
    std::uint64_t cur = file.Location >= 0 ? static_cast<std::uint64_t>(file.Location) : 0;
    while (written < limit) {
        if (ctx.Stopped()) return kReadStopped;
        // An end-of-chain value or a hostile number is no cluster of this volume.
        if (!volume.ValidCluster(cur)) {
            readFailed = true;
            break;
        }
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int64_t>(cs, limit - written));
        if (!WriteCluster(volume, cur, n, buffer, sink, readFailed, ctx.drive.RegionStart))
            return kReadWriteFailed;
        written += n;
        if (written >= limit) break;

        std::uint64_t next = cur + 1;
        if (followTable) {
            const auto link = RawNextCluster(ctx, static_cast<std::uint32_t>(cur), !file.Exists);
            // Without the table the chain is a guess: the bytes may not be the file's.
            if (!link) readFailed = true;
            if (link && *link >= 2) next = *link;
        }
        cur = next;
    }
    return readFailed ? kReadVolumeError : kReadOk;
}

} // namespace dorvane
