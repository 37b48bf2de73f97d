/*
 * Derives cluster size, cluster count and, for FAT, the free-cluster count from a volume's boot
 * sector. ReadBootGeometry takes 512 bytes from a given copy or from the source and hands
 * BootGeometry a reader that turns volume offsets into source offsets. BootGeometry checks the
 * boot signature, takes the NTFS path when the OEM name says so and the FAT path otherwise, and
 * drops any result whose byte size overflows. The FAT path picks the entry width from the cluster
 * count and streams the first table to count zero entries; a short table read leaves the free
 * count at -1.
 */
#include "volume/VolumeGeometry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ByteReader.h"
#include "base/CheckedMath.h"
#include "volume/ByteSource.h"
#include "volume/FatBootSector.h"
#include "volume/NtfsBootSector.h"

namespace dorvane {

namespace {

// Counts zero entries of the first table for clusters 2 .. clusters + 1, streaming it.
std::int64_t CountFreeFat(const TableRead& read, std::int64_t tableOffset, std::int64_t clusters, int width) {
    // Entries 0 and 1 are reserved, so the table holds clusters + 2 entries.
    const std::int64_t entries = clusters + 2;
    // FAT12 packs 1.5 bytes per entry, rounded up: 10 entries take (30 + 1) / 2 = 15 bytes; the
    // other widths take 2 or 4 bytes each.
    const std::int64_t tableBytes = width == 12 ? (entries * 3 + 1) / 2 : entries * (width / 8);
    constexpr std::int64_t kChunk =
        1 << 20; // multiple of 3 bytes and of 4 bytes is not needed: entries are decoded by index
    std::vector<std::uint8_t> buf;
    std::int64_t freeCount = 0;
    if (width == 12) {
        // FAT12 entries straddle bytes, so the whole table is read at once; fewer than 4085
        // clusters keep it small.
        buf.resize(static_cast<std::size_t>(tableBytes));
        // A short read gives -1, the not-known count.
        if (read(buf.data(), buf.size(), tableOffset) != buf.size()) return -1;
        ByteReader r(buf.data(), buf.size());
        for (std::int64_t c = 2; c < entries; ++c) {
            // Entry c starts at byte c + c/2 and an odd entry takes the high 12 bits: c = 3 starts
            // at byte 4, c = 2 takes the low 12 bits at byte 3.
            const std::uint64_t at = static_cast<std::uint64_t>(c + c / 2);
            const std::uint16_t w = r.u16(at);
            const std::uint16_t v =
                (c & 1) ? static_cast<std::uint16_t>(w >> 4) : static_cast<std::uint16_t>(w & 0xFFF);
            if (v == 0) ++freeCount;
        }
        return freeCount;
    }
    const int bytes = width / 8;
    // A small table needs no megabyte of buffer.
    buf.resize(static_cast<std::size_t>(std::min(kChunk, tableBytes)));
    for (std::int64_t pos = 0; pos < tableBytes; pos += kChunk) {
        const std::size_t want = static_cast<std::size_t>(std::min(kChunk, tableBytes - pos));
        if (read(buf.data(), want, tableOffset + pos) != want) return -1;
        ByteReader r(buf.data(), want);
        for (std::size_t i = 0; i + static_cast<std::size_t>(bytes) <= want;
             i += static_cast<std::size_t>(bytes)) {
            // The cluster number comes from the absolute table position: pos 1048576, i 0 with
            // 4-byte entries is cluster 262144.
            const std::int64_t cluster = (pos + static_cast<std::int64_t>(i)) / bytes;
            if (cluster < 2) continue;
            // Only the low 28 bits of a FAT32 entry are its value.
            const std::uint32_t v = bytes == 2 ? r.u16(i) : (r.u32(i) & 0x0FFFFFFF);
            if (v == 0) ++freeCount;
        }
    }
    return freeCount;
}

std::optional<VolumeGeometry> FatGeometry(const TableRead& read, const ByteReader& b) {
    if (!VerifyFatBootSector(b)) return std::nullopt;
    const FatBootSector boot = FatBootSector::Parse(b);
    // A 16-bit table size of zero marks FAT32.
    const bool fat32 = boot.FatSize16 == 0;
    const std::int64_t fatSize = boot.FatSectors();
    // Without a table size and a data area there is no cluster to count.
    if (fatSize == 0 || boot.TotalSectors() <= boot.FirstDataSector(fat32)) return std::nullopt;
    VolumeGeometry g;
    g.BytesPerCluster = boot.ClusterBytes();
    g.TotalClusters = boot.DataClusters(fat32);
    // Fewer than 4085 clusters is FAT12, fewer than 65525 FAT16, else FAT32 with 32-bit entries;
    // this width is chosen apart from the fat32 flag above.
    const int width = g.TotalClusters < 4085 ? 12 : g.TotalClusters < 65525 ? 16 : 28;
    const int entryBits = width == 28 ? 32 : width;
    // Never count past what the table can hold.
    const std::int64_t tableEntries = boot.FatBytes() * 8 / entryBits;
    // A 512-byte table of 16-bit entries holds 256 entries, so at most 254 clusters are counted
    // whatever TotalClusters says.
    const std::int64_t counted = std::min<std::int64_t>(g.TotalClusters, tableEntries - 2);
    // With no table or nothing to count, FreeClusters stays -1.
    if (counted > 0 && boot.NumFats > 0)
        g.FreeClusters = CountFreeFat(read, boot.FatOffset(0), counted, entryBits);
    return g;
}

std::optional<VolumeGeometry> NtfsGeometry(std::span<const std::uint8_t> sector) {
    const NtfsBootFields f = ReadNtfsBootFields(sector);
    if (!HasVolumeGeometry(f)) return std::nullopt;
    VolumeGeometry g;
    g.BytesPerCluster = static_cast<std::uint32_t>(f.ClusterBytes());
    // Sectors past the last whole cluster are dropped: 1000 sectors at 8 per cluster give 125.
    g.TotalClusters = f.TotalSectors / f.SectorsPerCluster;
    return g;
}

} // namespace

std::optional<VolumeGeometry> BootGeometry(std::span<const std::uint8_t> sector, const TableRead& read) {
    const ByteReader b(sector.data(), sector.size());
    // Too short or without the boot signature: no geometry.
    if (!b.has(0, bootsector::kBytes) || b.u16(bootsector::kSignature) != bootsector::kSignatureValue)
        return std::nullopt;
    std::optional<VolumeGeometry> g =
        b.chars(bootsector::kOemName, 4) == "NTFS" ? NtfsGeometry(sector) : FatGeometry(read, b);
    // Every size derived from it must fit a signed 64-bit byte count.
    if (g && !CheckedMul<std::int64_t>(g->TotalClusters, g->BytesPerCluster)) return std::nullopt;
    return g;
}

std::optional<VolumeGeometry> ReadBootGeometry(ByteSource& source, std::int64_t offset, std::int64_t length,
                                               std::span<const std::uint8_t> boot) {
    // Zeroed so a boot copy shorter than 512 bytes leaves the rest as zeros.
    std::uint8_t sector[512] = {};
    if (length < 512) return std::nullopt;
    if (!boot.empty())
        std::copy_n(boot.begin(), std::min(boot.size(), sizeof sector), sector);
    else if (source.Read(sector, sizeof sector, offset).bytes != sizeof sector)
        return std::nullopt;
    // The reader captures source and offset by reference and is used only during this call; an
    // offset that would overflow reads 0 bytes, which the FAT count treats as a failed read.
    return BootGeometry(sector, [&](void* dest, std::size_t count, std::int64_t at) {
        const auto abs = CheckedAdd(offset, at);
        return abs ? static_cast<std::size_t>(source.Read(dest, count, *abs).bytes) : std::size_t{0};
    });
}

} // namespace dorvane
