#include "ntfs/NtfsBoot.h"

#include "base/ByteReader.h"
#include "ntfs/NtfsLayout.h"

namespace dorvane {

using namespace ntfs;

bool IsNtfsBootSector(std::span<const std::uint8_t> sector) {
    const ByteReader b(sector);
    if (!b.has(0, kBootSectorBytes)) return false;
    if (b.chars(boot::kOemName, 4) != "NTFS") return false;
    if (b.u8(boot::kSectorsPerCluster) == 0) return false;
    const std::uint64_t fatFields = std::uint64_t{b.u16(boot::kReservedSectors)} + b.u8(boot::kFatCount) +
                                    b.u16(boot::kRootEntries) + b.u16(boot::kTotalSectors16) +
                                    b.u16(boot::kSectorsPerFat) + b.u32(boot::kTotalSectors32);
    if (fatFields != 0) return false;
    return b.u16(boot::kSignature) == boot::kSignatureValue;
}

std::uint32_t RecordSizeFromBoot(std::int8_t clustersPerRecord, std::uint32_t bytesPerSector,
                                 std::uint32_t sectorsPerCluster) {
    constexpr std::uint64_t kMin = 256;
    constexpr std::uint64_t kMax = 65536;
    std::uint64_t size = 0;
    if (clustersPerRecord < 0) {
        const int shift = -clustersPerRecord;
        if (shift > 16) return 0;
        size = std::uint64_t{1} << shift;
    } else {
        size =
            std::uint64_t{sectorsPerCluster} * static_cast<std::uint64_t>(clustersPerRecord) * bytesPerSector;
    }
    return size >= kMin && size <= kMax ? static_cast<std::uint32_t>(size) : 0;
}

NtfsBootFields ReadNtfsBootFields(std::span<const std::uint8_t> sector) {
    const ByteReader b(sector);
    NtfsBootFields f;
    f.BytesPerSector = b.u16(boot::kBytesPerSector);
    f.SectorsPerClusterByte = b.u8(boot::kSectorsPerCluster);
    // Clusters above 64 KiB are stored as a negative power of two.
    const std::uint8_t spc = f.SectorsPerClusterByte;
    f.SectorsPerCluster = spc <= 0x80 ? spc : (256 - spc <= 20 ? 1u << (256 - spc) : 0);
    f.TotalSectors = b.i64(boot::kTotalSectors);
    f.MftCluster = b.i64(boot::kMftCluster);
    f.MftMirrorCluster = b.i64(boot::kMftMirrorCluster);
    f.ClustersPerRecord = b.i8(boot::kClustersPerRecord);
    f.RecordSize = RecordSizeFromBoot(f.ClustersPerRecord, f.BytesPerSector, f.SectorsPerCluster);
    return f;
}

bool HasVolumeGeometry(const NtfsBootFields& f) {
    const std::uint32_t bps = f.BytesPerSector;
    std::int64_t volumeBytes = 0;
    return bps >= 256 && bps <= 4096 && (bps & (bps - 1)) == 0 && f.SectorsPerCluster != 0 &&
           f.TotalSectors > 0 && !__builtin_mul_overflow(f.TotalSectors, std::int64_t{bps}, &volumeBytes);
}

bool IsUsableNtfsBootSector(std::span<const std::uint8_t> sector) {
    return IsNtfsBootSector(sector) && HasVolumeGeometry(ReadNtfsBootFields(sector));
}

std::optional<BootSectorCopy> FindNtfsBackupBoot(const TableRead& read, std::int64_t volumeBytes) {
    BootSectorCopy copy;
    copy.FsName = "NTFS";
    // The sector size is not known yet: each one the boot sector may name is tried.
    for (const std::int64_t sector : {512, 1024, 2048, 4096, 256}) {
        const std::int64_t at = volumeBytes - sector;
        if (at < sector) continue;
        if (read(copy.Bytes.data(), copy.Bytes.size(), at) != copy.Bytes.size()) continue;
        if (!IsUsableNtfsBootSector(copy.Bytes)) continue;
        const NtfsBootFields f = ReadNtfsBootFields(copy.Bytes);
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
        IsUsableNtfsBootSector(primary.Bytes))
        return primary;
    return FindNtfsBackupBoot(read, volumeBytes);
}

} // namespace dorvane
