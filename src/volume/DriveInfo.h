#pragma once
// One entry of the drive list: a lettered volume, a volume without a letter, or an
// unallocated stretch of a disk.

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

// An extension record met by the cluster scan: the files whose data it holds are
// recovered from this copy.
struct FoundExtensionRecord {
    std::uint32_t Number = 0;
    std::uint32_t Base = 0;
    std::int64_t Size = 0; // of its $DATA, 0 when unknown
    std::vector<std::uint8_t> Record;
};

// A "$MFT" record 0 met by the cluster scan: the sector it lies in (from RegionStart) and
// where the volume it describes starts by its own first run (bytes from RegionStart).
struct FoundMftStart {
    std::int64_t Sector = 0;
    std::int64_t VolumeOffset = 0;
};

struct DriveInfo {
    std::uint32_t DiskNumber = 0;
    std::int64_t ExtentOffset = 0;
    std::int64_t ExtentLength = 0;
    std::uint32_t MftRecordCount = 0;
    std::uint32_t DriveType = 0; // 2 removable, 3 fixed
    char Letter = '?';           // lower case, '?' when none
    // The real path (block device or image file); the volume starts at DeviceOffset in it.
    std::string DeviceName;
    std::int64_t DeviceOffset = 0;
    std::string PhysicalPath; // whole disk (device or image) of an unallocated region
    std::string Caption;
    std::int64_t RegionStart = 0;
    std::int64_t RegionEnd = 0;
    double SizeMB = 0;
    std::uint8_t Selected = 0;
    std::uint8_t FsType = 0; // 0 other, 1 FAT12/16, 2 FAT32, 3 NTFS
    std::uint32_t BytesPerCluster = 0;
    std::int64_t TotalBytes = 0;
    std::int64_t FreeBytes = 0;

    // What the probe knows (label, mount point) beyond the fields above.
    std::string Label;
    std::string MountPoint;
    std::string FsName; // the type name the probe reported ("vfat", "ntfs", ...)

    // Raw probe findings and cluster-scan work state.
    std::uint32_t SectorBytes = 0;
    std::int64_t TotalSectors = 0;
    std::int64_t FatClusters = 0;
    std::uint32_t FatSectorsPerCluster = 0;
    std::uint32_t FatDataStart = 0;
    std::uint32_t FatRootCluster = 0;
    std::uint8_t FatCount = 0;
    std::uint16_t FatReserved = 0;
    std::uint32_t FatSize = 0;
    std::vector<std::uint32_t> ClusterMarks;
    std::uint8_t Fat32Found = 0;
    std::uint8_t NtfsFound = 0;
    std::int64_t NtfsClusters = 0;
    std::uint32_t NtfsSectorsPerCluster = 0;
    std::uint32_t RecordBytes = 0;
    std::vector<FoundExtensionRecord> ExtensionRecords;
    std::vector<std::int64_t> MftPositions; // first sectors of the blocks that held a "$MFT" record
    std::vector<FoundMftStart> MftStarts;

    bool Unallocated() const { return !PhysicalPath.empty(); }
};

using TDriveInfoArray = std::vector<DriveInfo>;

} // namespace dorvane
