#pragma once
// The NTFS boot sector: what its fields encode, when it is accepted and the geometry it
// gives. Every reader of NTFS geometry (the probe, the drive list, the volume reader, the
// cluster scan) decodes it here, so that a cluster size means the same everywhere.

#include <cstdint>
#include <span>

namespace dorvane {

// The largest cluster NTFS formats (2 MiB, the shifted form 0xF4 on 512-byte sectors);
// anything larger is damage, and no read buffer is ever sized from more.
inline constexpr std::uint64_t kMaxNtfsClusterBytes = 2u << 20;

// Sectors per cluster from the byte at 0x0D: 1, 2, 4 .. 128 as they stand; a byte above
// 0x80 is a negative shift, 2^(256 - byte) sectors (0xF8: 256). 0 for every other value
// and for shifts past 2^12 sectors.
[[nodiscard]] std::uint32_t DecodeNtfsSectorsPerCluster(std::uint8_t byte);

// 256 to 4096 bytes, a power of two.
[[nodiscard]] bool ValidNtfsSectorSize(std::uint32_t bytesPerSector);

// Bytes per MFT record from the signed byte at 0x40: 2^-v when negative, else v clusters.
// 0 when outside 256 bytes .. 64 KiB.
[[nodiscard]] std::uint32_t RecordSizeFromBoot(std::int8_t clustersPerRecord, std::uint32_t bytesPerSector,
                                               std::uint32_t sectorsPerCluster);

struct NtfsBootFields {
    std::uint32_t BytesPerSector = 0;
    std::uint32_t SectorsPerCluster = 0; // decoded; 0 when the byte encodes no usable size
    std::uint8_t SectorsPerClusterByte = 0;
    std::int64_t TotalSectors = 0;
    std::int64_t MftCluster = 0;
    std::int64_t MftMirrorCluster = 0;
    std::int8_t ClustersPerRecord = 0; // signed byte at 0x40
    std::uint32_t RecordSize = 0;      // 0 when the fields give no usable size
    std::uint64_t ClusterBytes() const { return std::uint64_t{BytesPerSector} * SectorsPerCluster; }
};

// Reads the fields of a (possibly damaged) NTFS boot sector; never fails.
[[nodiscard]] NtfsBootFields ReadNtfsBootFields(std::span<const std::uint8_t> sector);

// Whether the fields give a volume to read: a sector size, a cluster of at most 2 MiB and
// a size in bytes that fits a signed 64-bit count.
[[nodiscard]] bool HasVolumeGeometry(const NtfsBootFields& fields);

// The NTFS layout without its name (for sectors found where a volume may have been): every
// FAT field 0, 0xAA55 and a volume geometry. The sectors-per-track field is not required:
// mkntfs leaves it 0 on image files.
[[nodiscard]] bool IsNtfsBootSectorRaw(std::span<const std::uint8_t> sector);

// The same with the "NTFS" name: the test every NTFS analysis opens a volume with.
[[nodiscard]] bool IsNtfsBootSector(std::span<const std::uint8_t> sector);

} // namespace dorvane
