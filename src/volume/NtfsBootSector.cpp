/*
 * Decodes the encoded fields of an NTFS boot sector into sizes and decides whether a sector is
 * one. ReadNtfsBootFields reads the raw fields and runs each encoded byte through its decoder,
 * which gives 0 for anything unusable. HasVolumeGeometry judges the decoded result.
 * IsNtfsBootSectorRaw adds the FAT-fields and signature tests, and IsNtfsBootSector adds the name
 * test in front of those.
 */
#include "volume/NtfsBootSector.h"

#include <bit>

#include "base/ByteReader.h"
#include "base/CheckedMath.h"
#include "volume/BootSectorLayout.h"

namespace dorvane {

namespace bs = bootsector;

namespace {
// 2 MiB of the smallest sectors: no shift larger than this can give an accepted cluster.
constexpr unsigned kMaxShift = 12;
} // namespace

std::uint32_t DecodeNtfsSectorsPerCluster(std::uint8_t byte) {
    // Bytes up to 0x80 are a literal count, kept only when a power of two: 0x08 gives 8, while
    // 0x06 and 0 give 0.
    if (byte <= 0x80) return std::has_single_bit(byte) ? byte : 0u;
    // Above 0x80 the byte is a negative shift: 0xF8 gives shift 8, so 256 sectors; 0x81 gives
    // shift 127, past kMaxShift, so 0.
    const unsigned shift = 256u - byte;
    return shift <= kMaxShift ? 1u << shift : 0u;
}

bool ValidNtfsSectorSize(std::uint32_t bps) {
    return bps >= 256 && bps <= 4096 && std::has_single_bit(bps);
}

std::uint32_t RecordSizeFromBoot(std::int8_t clustersPerRecord, std::uint32_t bytesPerSector,
                                 std::uint32_t sectorsPerCluster) {
    constexpr std::uint64_t kMin = 256;
    constexpr std::uint64_t kMax = 65536;
    std::uint64_t size = 0;
    if (clustersPerRecord < 0) {
        const int shift = -clustersPerRecord;
        // Checked before shifting: -10 gives 1024 bytes, and -17 would already exceed 64 KiB.
        if (shift > 16) return 0;
        size = std::uint64_t{1} << shift;
    } else {
        // The product is taken in 64 bits: 1 cluster × 8 sectors × 512 bytes gives 4096. An
        // undecodable cluster (0 sectors) gives 0 here, which kMin then rejects.
        size =
            std::uint64_t{sectorsPerCluster} * static_cast<std::uint64_t>(clustersPerRecord) * bytesPerSector;
    }
    return size >= kMin && size <= kMax ? static_cast<std::uint32_t>(size) : 0;
}

NtfsBootFields ReadNtfsBootFields(std::span<const std::uint8_t> sector) {
    const ByteReader b(sector);
    NtfsBootFields f;
    f.BytesPerSector = b.u16(bs::kBytesPerSector);
    f.SectorsPerClusterByte = b.u8(bs::kSectorsPerCluster);
    f.SectorsPerCluster = DecodeNtfsSectorsPerCluster(f.SectorsPerClusterByte);
    f.TotalSectors = b.i64(bs::ntfs::kTotalSectors);
    f.MftCluster = b.i64(bs::ntfs::kMftCluster);
    f.MftMirrorCluster = b.i64(bs::ntfs::kMftMirrorCluster);
    f.ClustersPerRecord = b.i8(bs::ntfs::kClustersPerRecord);
    f.RecordSize = RecordSizeFromBoot(f.ClustersPerRecord, f.BytesPerSector, f.SectorsPerCluster);
    return f;
}

bool HasVolumeGeometry(const NtfsBootFields& f) {
    // The last test rejects a sector count whose byte length overflows int64, so later reads can
    // multiply freely.
    return ValidNtfsSectorSize(f.BytesPerSector) && f.SectorsPerCluster != 0 &&
           f.ClusterBytes() <= kMaxNtfsClusterBytes && f.TotalSectors > 0 &&
           CheckedMul(f.TotalSectors, std::int64_t{f.BytesPerSector}).has_value();
}

bool IsNtfsBootSectorRaw(std::span<const std::uint8_t> sector) {
    const ByteReader b(sector);
    if (!b.has(0, bs::kBytes)) return false;
    // Summed in 64 bits, so no combination of fields can wrap to 0; any nonzero FAT field makes
    // the sum nonzero and rejects the sector.
    const std::uint64_t fatFields = std::uint64_t{b.u16(bs::kReservedSectors)} + b.u8(bs::kFatCount) +
                                    b.u16(bs::kRootEntries) + b.u16(bs::kTotalSectors16) +
                                    b.u16(bs::kSectorsPerFat16) + b.u32(bs::kTotalSectors32);
    return fatFields == 0 && b.u16(bs::kSignature) == bs::kSignatureValue &&
           HasVolumeGeometry(ReadNtfsBootFields(sector));
}

bool IsNtfsBootSector(std::span<const std::uint8_t> sector) {
    const ByteReader b(sector);
    // The four name bytes are compared first, and the full layout checks run only when they match.
    return b.chars(bs::kOemName, 4) == "NTFS" && IsNtfsBootSectorRaw(sector);
}

} // namespace dorvane
