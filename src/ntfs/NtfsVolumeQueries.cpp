/*
 * Answers three questions about an NTFS volume: how many MFT records are free, what the cluster
 * bitmap holds, and how many clusters are free. Each query opens its own NtfsVolume and drops it
 * when done. Any std::exception becomes the query's empty result, so callers get (0, 0), an
 * unloaded bitmap or -1 instead of a throw. NtfsAllocationMap builds on GetNtfsVolumeBitmap and
 * trims the bitmap to the clusters it really covers.
 */
#include "ntfs/NtfsVolumeQueries.h"

#include <algorithm>
#include <exception>

#include "base/MessageIds.h"
#include "engine/ScanContext.h"
#include "ntfs/AllocationBitmap.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsLayout.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

using namespace ntfs;

MftRecordCounts CountDeletedRecords(ScanContext& ctx) {
    MftRecordCounts counts;
    try {
        NtfsVolume volume(&ctx);
        if (volume.Open(true) != NtfsOpenResult::Ok) return counts;
        std::vector<std::uint8_t> bitmap;
        if (!volume.LoadMftBitmap(bitmap)) {
            ctx.Log(ctx.Msg(msg::MftBitmapError), LogKind::Error);
            return counts;
        }
        counts.Records = volume.RecordCount();
        std::vector<std::uint8_t> record;
        for (std::uint32_t n = 0; n < counts.Records; ++n) {
            // A record marked in use by the MFT bitmap is skipped. A record number past the end of
            // the bitmap is still read and judged by its own flags.
            if (BitInUse(bitmap, n) && n / 8 < bitmap.size()) continue;
            if (!volume.ReadFileRecord(n, record, true)) continue;
            const std::uint16_t flags = RecordFlags(ByteReader(record.data(), record.size()));
            // A record counts as free only when its header has neither the in-use nor the
            // directory flag; a record that cannot be read counts neither way.
            if (!(flags & (record::kFlagInUse | record::kFlagDirectory))) ++counts.Free;
        }
    } catch (const std::exception&) {
        return {};
    }
    return counts;
}

NtfsClusterBitmap GetNtfsVolumeBitmap(ScanContext& ctx) {
    NtfsClusterBitmap out;
    try {
        NtfsVolume volume(&ctx);
        if (volume.Open(false) != NtfsOpenResult::Ok) return out;
        volume.DirectReads = true;
        out.TotalClusters = volume.VolumeClusters();
        out.SectorsPerCluster = volume.Boot().SectorsPerCluster;
        out.ClusterBytes = volume.Boot().ClusterBytes();
        out.Bitmap.assign(2 * std::size_t{volume.Boot().BytesPerSector}, 0);
        out.Loaded = volume.LoadVolumeBitmap(out.Bitmap);
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

AllocationMap NtfsAllocationMap(ScanContext& ctx) {
    NtfsClusterBitmap b = GetNtfsVolumeBitmap(ctx);
    AllocationMap map;
    // Cluster sizes above 2^31 bytes are refused, so narrowing to 32 bits below keeps the value.
    if (!b.Loaded || b.ClusterBytes == 0 || b.ClusterBytes > 0x80000000u) return map;
    // A damaged boot sector may claim more clusters than the bitmap holds.
    const std::int64_t clusters =
        std::min<std::int64_t>(b.TotalClusters, static_cast<std::int64_t>(b.Bitmap.size()) * 8);
    if (clusters <= 0) return map;
    // The bitmap is trimmed to whole bytes for the clusters kept: 100 clusters from a 64-byte
    // bitmap keep (100 + 7) / 8 = 13 bytes.
    b.Bitmap.resize(static_cast<std::size_t>((clusters + 7) / 8));
    map.inUse = std::move(b.Bitmap);
    map.clusters = clusters;
    map.clusterBytes = static_cast<std::uint32_t>(b.ClusterBytes);
    return map;
}

std::int64_t NtfsFreeClusters(ByteSource& source, std::int64_t offset, std::int64_t length) {
    try {
        NtfsVolume volume(nullptr);
        if (volume.Open(std::make_unique<SourceBytes>(source, offset, length), true) != NtfsOpenResult::Ok)
            return -1;
        std::vector<std::uint8_t> bitmap;
        if (!volume.LoadVolumeBitmap(bitmap)) return -1;
        // Clear bits from cluster 0 up to the volume's cluster count are the free clusters.
        return CountClearBits(bitmap, 0, volume.VolumeClusters());
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace dorvane
