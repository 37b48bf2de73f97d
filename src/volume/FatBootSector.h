#pragma once
// The FAT boot sector: its fields, the layout derived from them and the one acceptance
// test every reader of FAT geometry applies (the FAT reader, the probe, the drive list).

#include <cstdint>
#include <span>

#include "base/ByteReader.h"
#include "volume/BootSectorLayout.h"

namespace dorvane {

inline constexpr std::uint32_t kFatBootSectorBytes = bootsector::kBytes;
// The largest cluster a FAT volume may have; a larger product is damage.
inline constexpr std::uint32_t kMaxFatClusterBytes = 65536;

// 512 to 2559 bytes by the shift test (bytes >> 9 is 1 to 4), and the 4096-byte sectors
// of 4Kn disks and mkfs.fat -S 4096.
[[nodiscard]] bool AcceptedFatSectorSize(std::uint32_t bytesPerSector);
// 1, 2, 4 .. 128: FAT has no shifted form.
[[nodiscard]] bool AcceptedFatSectorsPerCluster(std::uint32_t sectorsPerCluster);

struct FatBootSector {
    std::uint32_t BytesPerSector = 0;    // 0x0B
    std::uint32_t SectorsPerCluster = 0; // 0x0D
    std::uint32_t ReservedSectors = 0;   // 0x0E
    std::uint32_t NumFats = 0;           // 0x10
    std::uint32_t RootEntries = 0;       // 0x11
    std::uint32_t TotalSectors16 = 0;    // 0x13
    std::uint32_t FatSize16 = 0;         // 0x16
    std::uint32_t TotalSectors32 = 0;    // 0x20
    std::uint32_t FatSize32 = 0;         // 0x24
    std::uint32_t RootCluster = 0;       // 0x2C
    std::uint32_t BackupSector = 0;      // 0x32, FAT32: where the backup boot sector lies
    std::uint32_t Signature = 0;         // 0x1FE

    [[nodiscard]] static FatBootSector Parse(const ByteReader& sector);

    std::uint32_t ClusterBytes() const { return SectorsPerCluster * BytesPerSector; }
    std::int64_t FatSectors() const { return FatSize16 ? FatSize16 : FatSize32; }
    std::int64_t FatBytes() const { return FatSectors() * BytesPerSector; }
    std::int64_t FatOffset(int copy) const {
        return (ReservedSectors + static_cast<std::int64_t>(copy) * FatSectors()) * BytesPerSector;
    }
    // The fixed root folder of FAT12/16.
    std::int64_t RootStartSector() const {
        return ReservedSectors + static_cast<std::int64_t>(NumFats) * FatSize16;
    }
    std::int64_t RootRegionOffset() const { return RootStartSector() * BytesPerSector; }
    std::int64_t RootRegionBytes() const { return static_cast<std::int64_t>(RootEntries) * 32; }
    // The root-region sector count truncates, as the layout rule says.
    std::int64_t FirstDataSector(bool fat32) const;
    std::int64_t TotalSectors() const { return TotalSectors16 ? TotalSectors16 : TotalSectors32; }
    // Data clusters the sector counts give (0 when they give none).
    std::int64_t DataClusters(bool fat32) const;
    // FAT32's layout: no fixed root folder and no 16-bit table size.
    bool Fat32Layout() const { return RootEntries == 0 && FatSize16 == 0; }
};

// The acceptance test: sector size, sectors per cluster, a cluster of at most 64 KiB,
// reserved sectors and the signature. The same for FAT12, FAT16 and FAT32; the jump, the
// media byte, the table count and the table sizes are not looked at.
[[nodiscard]] bool VerifyFatBootSector(const ByteReader& sector);

// The acceptance test and FAT32's layout: how the probe tells a FAT32 boot sector.
[[nodiscard]] bool IsFat32BootSector(std::span<const std::uint8_t> sector);

} // namespace dorvane
