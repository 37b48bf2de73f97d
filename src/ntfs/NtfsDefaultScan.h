#pragma once
// The NTFS Default scan: lists the files whose MFT records are no longer in use, with
// their names, folders, sizes and dates, then rates how much of each one's data is still
// intact against the clusters other deleted files claim.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ClusterClaims.h"
#include "engine/ScanResult.h"
#include "ntfs/DataStream.h"
#include "ntfs/NtfsFolders.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

class NtfsVolume;

// The analyser: scans ctx's drive. kScanFailed when the drive could not be read as NTFS, or
// its MFT or bitmaps could not be had (which is reported); kScanRan when the scan ran.
ScanResult NtfsDefaultScan(ScanContext& ctx);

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
    std::vector<std::uint8_t> nameRecord; // an extension record holding a file's name
    std::vector<std::uint8_t> listValue;  // its base record's attribute list
    std::vector<std::uint8_t> probe;      // clusters handed to the header check
    std::vector<std::uint8_t> verify;     // clusters read back to see that they still read
    std::vector<ClusterSpan> lost;        // which of them did not
    bool verifyData = true;               // read free clusters back while rating
    bool bitmapKnown = true;              // $Bitmap could be read: free clusters can be told
    int bias = 0;                         // UTC minus local time, minutes (the session's, from start-up)
};

// First pass: one found-file record per deleted file record. False when the MFT's bitmap
// could not be loaded (logged); without $Bitmap the files are listed unrated.
[[nodiscard]] bool ScanMft(NtfsScanState& state);
// Second pass over catalogue positions first .. end - 1.
void RateConditions(NtfsScanState& state, std::size_t first, std::size_t end);

// Gives the deleted items of recycle bins among positions first .. end - 1 their original
// names, from the bin's $I files (found or live).
void RestoreBinNames(NtfsScanState& state, std::size_t first, std::size_t end);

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

// Clusters of a non-resident stream that cannot be had at all: data runs past the volume
// (from the first one on, where ForEachDataRun stops) and clusters below its size that no
// run covers (a lost extent, or a size its runs cannot hold). They count as overwritten.
std::int64_t UnreachableClusters(const DataStream& stream, std::int64_t volumeClusters,
                                 std::uint64_t clusterBytes);

// A condition from the good clusters among total; never 100 for a stream that lost an
// extent or had clusters that could not be had.
int ConditionOf(const DataStream& stream, std::int64_t good, std::int64_t total);

} // namespace dorvane
