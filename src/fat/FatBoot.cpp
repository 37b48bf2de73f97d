#include "fat/FatBoot.h"

#include "volume/DriveInfo.h"

namespace dorvane {

FatBootSector FatBootSector::Parse(const ByteReader& s) {
    FatBootSector b;
    b.BytesPerSector = s.u16(0x0B);
    b.SectorsPerCluster = s.u8(0x0D);
    b.ReservedSectors = s.u16(0x0E);
    b.NumFats = s.u8(0x10);
    b.RootEntries = s.u16(0x11);
    b.TotalSectors16 = s.u16(0x13);
    b.FatSize16 = s.u16(0x16);
    b.TotalSectors32 = s.u32(0x20);
    b.FatSize32 = s.u32(0x24);
    b.RootCluster = s.u32(0x2C);
    b.BackupSector = s.u16(0x32);
    b.Signature = s.u16(0x1FE);
    return b;
}

std::int64_t FatBootSector::FirstDataSector(bool fat32) const {
    if (fat32) return ReservedSectors + static_cast<std::int64_t>(NumFats) * FatSize32;
    if (BytesPerSector == 0) return RootStartSector();
    return RootStartSector() + RootRegionBytes() / BytesPerSector;
}

std::int64_t FatBootSector::DataClusters(bool fat32) const {
    const std::int64_t data = TotalSectors() - FirstDataSector(fat32);
    if (SectorsPerCluster == 0 || data <= 0) return 0;
    return data / SectorsPerCluster;
}

bool VerifyFatBootSector(const ByteReader& sector) {
    if (!sector.has(0, kFatBootSectorBytes)) return false;
    const FatBootSector b = FatBootSector::Parse(sector);
    // 512 to 2559 bytes, and the 4096-byte sectors of 4Kn disks and mkfs.fat -S 4096.
    const std::uint32_t shifted = b.BytesPerSector >> 9;
    if ((shifted < 1 || shifted > 4) && b.BytesPerSector != 4096) return false;
    switch (b.SectorsPerCluster) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
    case 64:
    case 128:
        break;
    default:
        return false;
    }
    if (b.ClusterBytes() > 65536) return false;
    if (b.ReservedSectors == 0) return false;
    return b.Signature == 0xAA55;
}

std::optional<BootSectorCopy> FindFat32BackupBoot(const TableRead& read, const ByteReader& primary) {
    constexpr std::uint32_t kUsualPlace = 6;
    constexpr std::uint32_t kMaxPlace = 64; // within the reserved sectors of any formatter
    const std::uint32_t named = primary.has(0x32, 2) ? primary.u16(0x32) : 0;
    const std::uint32_t first = named > 0 && named < kMaxPlace ? named : kUsualPlace;
    BootSectorCopy copy;
    copy.FsName = "FAT32";
    const std::uint32_t places[] = {first, kUsualPlace};
    for (std::size_t i = 0; i < (first == kUsualPlace ? 1u : 2u); ++i) {
        const std::uint32_t place = places[i];
        for (const std::uint32_t sector : {512u, 1024u, 2048u, 4096u}) {
            const std::int64_t at = std::int64_t{place} * sector;
            if (read(copy.Bytes.data(), copy.Bytes.size(), at) != copy.Bytes.size()) continue;
            const ByteReader r(copy.Bytes.data(), copy.Bytes.size());
            if (!VerifyFatBootSector(r)) continue;
            const FatBootSector b = FatBootSector::Parse(r);
            const bool fat32 = b.RootEntries == 0 && b.FatSize16 == 0 && b.FatSize32 != 0 &&
                               b.TotalSectors16 == 0 && b.TotalSectors32 != 0;
            if (!fat32 || b.BytesPerSector != sector || b.BackupSector != place || place >= b.ReservedSectors)
                continue;
            copy.Offset = at;
            return copy;
        }
    }
    return std::nullopt;
}

int FatWidth(const DriveInfo& drive, const FatBootSector& boot) {
    if (drive.FsType != 1) return 32;
    if (boot.SectorsPerCluster == 0 || boot.BytesPerSector == 0) return 16;
    const std::int64_t estimate = drive.TotalBytes / boot.SectorsPerCluster / boot.BytesPerSector;
    return estimate < 4087 ? 12 : 16;
}

} // namespace dorvane
