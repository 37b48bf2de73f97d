#pragma once
// The NTFS Default scan: lists the files whose MFT records are no longer in use, with
// their names, folders, sizes and dates, then rates how much of each one's data is still
// intact against the clusters other deleted files claim.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ClusterClaims.h"
#include "ntfs/DataStream.h"
#include "ntfs/NtfsFolders.h"

namespace dorvane {

class NtfsVolume;

// The analyser: scans ctx's drive. Below 1 when the drive could not be read as NTFS, or
// its MFT or bitmaps could not be had (which is reported); 1 when the scan ran.
int NtfsDefaultScan(ScanContext& ctx);

// What the two passes share for one drive.
struct NtfsScanState {
    NtfsScanState(ScanContext& c, NtfsVolume& v);

    ScanContext& ctx;
    NtfsVolume& volume;
    DriveInfo& drive;
    std::vector<std::uint8_t> mftBitmap;
    std::vector<std::uint8_t> volumeBitmap;
    ClusterClaims claims;
    NtfsFolders folders;
    DataStreamReader streams;
    DataStream stream;
    std::vector<std::uint8_t> record;
    std::vector<std::uint8_t> probe; // clusters handed to the header check
    int bias = 0;                    // UTC minus local time, minutes (the session's, from start-up)
};

// First pass: one found-file record per deleted file record. False when the bitmaps
// could not be loaded (logged).
bool ScanMft(NtfsScanState& state);
// Second pass over catalogue positions first .. end - 1.
void RateConditions(NtfsScanState& state, std::size_t first, std::size_t end);

// Calls visit(lcn, count) for the data runs of a stream in VCN order, holes skipped;
// stops at a cluster past the volume or when visit returns false.
template <class Visit>
void ForEachDataRun(const DataStream& stream, std::int64_t volumeClusters, Visit&& visit) {
    for (const Run& r : stream.Runs.Runs()) {
        if (r.Hole()) continue;
        if (r.Lcn >= volumeClusters) return;
        const std::int64_t n = r.Length < volumeClusters - r.Lcn ? r.Length : volumeClusters - r.Lcn;
        if (!visit(r.Lcn, n) || n < r.Length) return;
    }
}

} // namespace dorvane
