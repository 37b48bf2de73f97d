/*
 * Helpers for FAT boot sectors: locating a FAT32 backup boot sector by probing likely sectors at
 * several sector sizes, and choosing the table width for a drive.
 */
#include "fat/FatBoot.h"

#include "volume/DriveInfo.h"

namespace dorvane {

std::optional<BootSectorCopy> FindFat32BackupBoot(const TableRead& read, const ByteReader& primary) {
    constexpr std::uint32_t kUsualPlace = 6;
    constexpr std::uint32_t kMaxPlace = 64; // within the reserved sectors of any formatter
    const std::uint32_t named =
        primary.has(bootsector::fat32::kBackupBoot, 2) ? primary.u16(bootsector::fat32::kBackupBoot) : 0;
    // The sector number named by the primary is tried first when it lies in 1..63, then sector 6;
    // when both are 6 it is tried once.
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
            const bool fat32 =
                b.Fat32Layout() && b.FatSize32 != 0 && b.TotalSectors16 == 0 && b.TotalSectors32 != 0;
            // A candidate counts only if its sector size matches the size guessed and its backup
            // field names the sector it was read from, as with sector 6 at 512 bytes per sector
            // read at offset 3072.
            if (!fat32 || b.BytesPerSector != sector || b.BackupSector != place || place >= b.ReservedSectors)
                continue;
            copy.Offset = at;
            return copy;
        }
    }
    return std::nullopt;
}

int FatWidth(const DriveInfo& drive, const FatBootSector& boot) {
    // Any FsType but 1 gives 32.
    if (drive.FsType != 1) return 32;
    if (boot.SectorsPerCluster == 0 || boot.BytesPerSector == 0) return 16;
    const std::int64_t estimate = drive.TotalBytes / boot.SectorsPerCluster / boot.BytesPerSector;
    // estimate is the cluster count: 1,474,560 bytes with one 512-byte sector per cluster gives
    // 2880, under 4087, so 12, while 2,097,152 bytes gives 4096, so 16.
    return estimate < 4087 ? 12 : 16;
}

} // namespace dorvane
