#pragma once
// What other parts ask of an NTFS volume without scanning it: the secure erase's count of
// free MFT records, the signature scan's cluster bitmap, the drive list's free space.

#include <cstdint>
#include <vector>

#include "engine/AllocationMap.h"

namespace dorvane {

class ByteSource;
class ScanContext;

struct MftRecordCounts {
    std::uint32_t Records = 0;
    std::uint32_t Free = 0; // readable, not in use by the MFT bitmap, flags neither in use nor directory
};

// Counts of ctx's drive; (0, 0) when it cannot be opened as NTFS.
MftRecordCounts CountDeletedRecords(ScanContext& ctx);

struct NtfsClusterBitmap {
    std::vector<std::uint8_t> Bitmap; // bit c set: cluster c in use
    std::int64_t TotalClusters = 0;
    std::uint32_t SectorsPerCluster = 0;
    std::uint64_t ClusterBytes = 0;
    bool Loaded = false;
};

// ctx's drive's cluster bitmap from its $Bitmap file; the boot sector is not tested
// as NTFS. Nothing is logged.
NtfsClusterBitmap GetNtfsVolumeBitmap(ScanContext& ctx);
// The same as the signature scan's allocation map; unknown when the bitmap cannot be read.
AllocationMap NtfsAllocationMap(ScanContext& ctx);

// Free clusters of an NTFS volume at offset of a device or image, counted in its $Bitmap;
// -1 when it cannot be read. For the drive list of volumes that are not mounted.
std::int64_t NtfsFreeClusters(ByteSource& source, std::int64_t offset, std::int64_t length);

} // namespace dorvane
