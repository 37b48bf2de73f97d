#pragma once
// The NTFS boot sector: recognising one and the geometry it gives.

#include <cstdint>
#include <optional>
#include <span>

#include "volume/BootSectorCopy.h"

namespace dorvane {

// True for an NTFS boot sector: "NTFS" name, a cluster size, no FAT fields, 0xAA55. The
// sectors-per-track field is not required: mkntfs leaves it 0 on image files.
bool IsNtfsBootSector(std::span<const std::uint8_t> sector);

struct NtfsBootFields {
    std::uint32_t BytesPerSector = 0;
    std::uint32_t SectorsPerCluster = 0; // decoded; 0 when the field is 0
    std::uint8_t SectorsPerClusterByte = 0;
    std::int64_t TotalSectors = 0;
    std::int64_t MftCluster = 0;
    std::int64_t MftMirrorCluster = 0;
    std::int8_t ClustersPerRecord = 0; // signed byte at 0x40
    std::uint32_t RecordSize = 0;      // 0 when the fields give no usable size
    std::uint64_t ClusterBytes() const { return std::uint64_t{BytesPerSector} * SectorsPerCluster; }
};

// Reads the fields of a (possibly damaged) NTFS boot sector; never fails.
NtfsBootFields ReadNtfsBootFields(std::span<const std::uint8_t> sector);

// Whether the fields give a volume to read: sector size, cluster size and a size in bytes
// that fits.
bool HasVolumeGeometry(const NtfsBootFields& fields);

// An NTFS boot sector with a volume geometry.
bool IsUsableNtfsBootSector(std::span<const std::uint8_t> sector);

// The backup boot sector in the volume's last sector, where mkntfs and Windows write it,
// when it is a usable NTFS boot sector whose sector size is that last sector's and whose
// volume ends before it. volumeBytes: the volume's length (nothing is found when 0).
std::optional<BootSectorCopy> FindNtfsBackupBoot(const TableRead& read, std::int64_t volumeBytes);

// Sector 0 when it is usable, else the backup.
std::optional<BootSectorCopy> FindNtfsBootSector(const TableRead& read, std::int64_t volumeBytes);

// Bytes per MFT record from the signed byte at 0x40: 2^-v when negative, else v clusters.
// 0 when outside 256 bytes .. 64 KiB.
std::uint32_t RecordSizeFromBoot(std::int8_t clustersPerRecord, std::uint32_t bytesPerSector,
                                 std::uint32_t sectorsPerCluster);

} // namespace dorvane
