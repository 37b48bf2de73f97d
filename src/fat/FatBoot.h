#pragma once
// What the FAT analysis reads of a volume's boot sector, and the layout derived from it.

#include <cstdint>
#include <optional>

#include "base/ByteReader.h"
#include "volume/BootSectorCopy.h"

namespace dorvane {

struct DriveInfo;

inline constexpr std::uint32_t kFatBootSectorBytes = 512;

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

    static FatBootSector Parse(const ByteReader& sector);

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
};

// The acceptance test: sector size (512 to 2559 bytes, or 4096), cluster size, reserved
// sectors and the signature.
bool VerifyFatBootSector(const ByteReader& sector);

// FAT32's backup boot sector, for a volume whose sector 0 is refused: at the sector
// primary's field at 0x32 names (when it is a plausible reserved sector) or else at sector 6,
// where formatters put it. Each sector size is tried; the copy must pass the acceptance test,
// have FAT32's layout, that sector size, and name its own place at 0x32.
std::optional<BootSectorCopy> FindFat32BackupBoot(const TableRead& read, const ByteReader& primary);

// Entry width of the tables: 32 for kind 2 and unknown kinds; for kind 1 from the
// estimated cluster count (whole volume bytes / cluster bytes) against 4087.
int FatWidth(const DriveInfo& drive, const FatBootSector& boot);

} // namespace dorvane
