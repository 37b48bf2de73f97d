#pragma once
// Offsets of the FAT and NTFS boot sectors (the BIOS parameter block and what follows it).
// Layout only: the decoding and the acceptance tests live in FatBootSector and
// NtfsBootSector, and every read goes through ByteReader.

#include <cstdint>

namespace dorvane::bootsector {

// What is read of a boot sector, whatever the volume's sector size.
inline constexpr std::uint32_t kBytes = 512;

// The parameter block both file systems share.
inline constexpr unsigned kOemName = 0x03; // 8 bytes: "NTFS    ", "MSWIN4.1", "mkfs.fat"
inline constexpr unsigned kBytesPerSector = 0x0B;
inline constexpr unsigned kSectorsPerCluster = 0x0D; // NTFS: above 0x80 a negative power of two
inline constexpr unsigned kReservedSectors = 0x0E;
inline constexpr unsigned kFatCount = 0x10;
inline constexpr unsigned kRootEntries = 0x11;
inline constexpr unsigned kTotalSectors16 = 0x13;
inline constexpr unsigned kMedia = 0x15;
inline constexpr unsigned kSectorsPerFat16 = 0x16;
inline constexpr unsigned kSectorsPerTrack = 0x18;
inline constexpr unsigned kHeads = 0x1A;
inline constexpr unsigned kHiddenSectors = 0x1C;
inline constexpr unsigned kTotalSectors32 = 0x20;
inline constexpr unsigned kSignature = 0x1FE;
inline constexpr std::uint16_t kSignatureValue = 0xAA55;

// The extended boot record of FAT (at 0x24 on FAT12/16, 0x40 on FAT32), from its start.
namespace ebr {
inline constexpr unsigned kSignature = 2; // 0x28 or 0x29 when the fields below are there
inline constexpr unsigned kLabel = 7;     // 11 bytes
inline constexpr unsigned kFsType = 18;   // 8 bytes: "FAT12   ", "FAT16   ", "FAT32   "
inline constexpr unsigned kLabelBytes = 11;
} // namespace ebr

namespace fat16 {
inline constexpr unsigned kExtended = 0x24;
} // namespace fat16

namespace fat32 {
inline constexpr unsigned kSectorsPerFat = 0x24;
inline constexpr unsigned kRootCluster = 0x2C;
inline constexpr unsigned kBackupBoot = 0x32; // sector of the backup boot sector
inline constexpr unsigned kExtended = 0x40;
} // namespace fat32

namespace ntfs {
inline constexpr unsigned kTotalSectors = 0x28; // 64-bit
inline constexpr unsigned kMftCluster = 0x30;
inline constexpr unsigned kMftMirrorCluster = 0x38;
inline constexpr unsigned kClustersPerRecord = 0x40; // signed; negative: 2^-v bytes
} // namespace ntfs

} // namespace dorvane::bootsector
