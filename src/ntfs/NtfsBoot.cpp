/*
 * Locates an NTFS boot sector through a caller-supplied read function. Sector 0 is accepted on the
 * boot-sector test alone; otherwise the volume's last sector is probed once for each candidate
 * sector size.
 */
#include "ntfs/NtfsBoot.h"

namespace dorvane {

std::optional<BootSectorCopy> FindNtfsBackupBoot(const TableRead& read, std::int64_t volumeBytes) {
    BootSectorCopy copy;
    copy.FsName = "NTFS";
    // The sector size is not known yet: each one the boot sector may name is tried.
    for (const std::int64_t sector : {512, 1024, 2048, 4096, 256}) {
        const std::int64_t at = volumeBytes - sector;
        // Skips sizes the volume is too small for; with volumeBytes 0 the position is negative and
        // nothing is read.
        if (at < sector) continue;
        if (read(copy.Bytes.data(), copy.Bytes.size(), at) != copy.Bytes.size()) continue;
        if (!IsNtfsBootSector(copy.Bytes)) continue;
        const NtfsBootFields f = ReadNtfsBootFields(copy.Bytes);
        // Example: a 1,048,576-byte volume probed at 512 reads at 1,048,064 and accepts at most
        // 2,047 total sectors, so the described volume ends before its backup.
        if (f.BytesPerSector != sector || f.TotalSectors > at / sector) continue;
        copy.Offset = at;
        return copy;
    }
    return std::nullopt;
}

std::optional<BootSectorCopy> FindNtfsBootSector(const TableRead& read, std::int64_t volumeBytes) {
    BootSectorCopy primary;
    primary.FsName = "NTFS";
    if (read(primary.Bytes.data(), primary.Bytes.size(), 0) == primary.Bytes.size() &&
        IsNtfsBootSector(primary.Bytes))
        return primary;
    return FindNtfsBackupBoot(read, volumeBytes);
}

} // namespace dorvane
