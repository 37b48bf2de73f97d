/*
 * Reads the FAT boot sector fields into FatBootSector, derives the layout from them, and applies
 * one acceptance test to FAT12, FAT16 and FAT32 alike. VerifyFatBootSector parses the sector and
 * checks its geometry and signature, and IsFat32BootSector adds the FAT32 layout check on top of
 * that.
 */
#include "volume/FatBootSector.h"

#include <bit>

namespace dorvane {

namespace bs = bootsector;

bool AcceptedFatSectorSize(std::uint32_t bps) {
    // Shift test: 512 gives 1 and 2559 gives 4, so 512 to 2559 pass, while 4096 gives 8 and is
    // admitted only by its own term.
    const std::uint32_t shifted = bps >> 9;
    return (shifted >= 1 && shifted <= 4) || bps == 4096;
}

bool AcceptedFatSectorsPerCluster(std::uint32_t spc) {
    // has_single_bit keeps powers of two only, so 64 passes and 96 fails.
    return spc >= 1 && spc <= 128 && std::has_single_bit(spc);
}

FatBootSector FatBootSector::Parse(const ByteReader& s) {
    FatBootSector b;
    b.BytesPerSector = s.u16(bs::kBytesPerSector);
    b.SectorsPerCluster = s.u8(bs::kSectorsPerCluster);
    b.ReservedSectors = s.u16(bs::kReservedSectors);
    b.NumFats = s.u8(bs::kFatCount);
    b.RootEntries = s.u16(bs::kRootEntries);
    b.TotalSectors16 = s.u16(bs::kTotalSectors16);
    b.FatSize16 = s.u16(bs::kSectorsPerFat16);
    b.TotalSectors32 = s.u32(bs::kTotalSectors32);
    b.FatSize32 = s.u32(bs::fat32::kSectorsPerFat);
    b.RootCluster = s.u32(bs::fat32::kRootCluster);
    b.BackupSector = s.u16(bs::fat32::kBackupBoot);
    b.Signature = s.u16(bs::kSignature);
    return b;
}

std::int64_t FatBootSector::FirstDataSector(bool fat32) const {
    if (fat32) return ReservedSectors + static_cast<std::int64_t>(NumFats) * FatSize32;
    // A sector size of 0 would divide by zero, so the root region is left uncounted then.
    if (BytesPerSector == 0) return RootStartSector();
    return RootStartSector() + RootRegionBytes() / BytesPerSector;
}

std::int64_t FatBootSector::DataClusters(bool fat32) const {
    const std::int64_t data = TotalSectors() - FirstDataSector(fat32);
    // Example: 100000 total sectors, first data sector 600 and 8 sectors per cluster give 99400 /
    // 8 = 12425 clusters.
    if (SectorsPerCluster == 0 || data <= 0) return 0;
    return data / SectorsPerCluster;
}

bool VerifyFatBootSector(const ByteReader& sector) {
    if (!sector.has(0, kFatBootSectorBytes)) return false;
    const FatBootSector b = FatBootSector::Parse(sector);
    return AcceptedFatSectorSize(b.BytesPerSector) && AcceptedFatSectorsPerCluster(b.SectorsPerCluster) &&
           b.ClusterBytes() <= kMaxFatClusterBytes && b.ReservedSectors != 0 &&
           b.Signature == bs::kSignatureValue;
}

bool IsFat32BootSector(std::span<const std::uint8_t> sector) {
    const ByteReader r(sector);
    return VerifyFatBootSector(r) && FatBootSector::Parse(r).Fat32Layout();
}

} // namespace dorvane
