/*
 * Checks a FAT boot sector into a FatLayout, then reads allocation table entries copy by copy
 * through one cached 1 MiB window per copy. Entry decodes one copy's value for a cluster. Free and
 * Next combine all copies, so a disagreement or an unreadable part never counts as free or as a
 * chain link.
 */
#include "erase/FatTables.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/ByteReader.h"
#include "erase/FormatRecipe.h"
#include "volume/ByteSource.h"

namespace dorvane {

namespace {

constexpr std::size_t kWindowBytes = 1u << 20;

} // namespace

// Refuses with a reason, before any value is used to place regions: a damaged sector, a width that
// does not match fsType (2 means FAT32), no tables or more than two, a file system longer than the
// volume, a data cluster count the width or table cannot hold, and a root outside the data area.
std::optional<FatLayout> ReadFatLayout(ByteSource& volume, int fsType, std::string& problem) {
    std::uint8_t sector[kFatBootSectorBytes] = {};
    const SourceRead got = volume.Read(sector, sizeof sector, 0);
    const ByteReader r(sector, static_cast<std::size_t>(got.bytes));
    if (!VerifyFatBootSector(r)) {
        problem = "the FAT boot sector is damaged";
        return std::nullopt;
    }
    FatLayout l;
    l.boot = FatBootSector::Parse(r);
    l.width = ExactFatWidth(l.boot);
    const FatBootSector& b = l.boot;
    if ((fsType == 2) != (l.width == 32)) {
        problem = fmt::format("the boot sector describes FAT{}, not the volume's kind", l.width);
        return std::nullopt;
    }
    if (b.NumFats < 1 || b.NumFats > 2 || b.FatSectors() <= 0) {
        problem = fmt::format("{} allocation tables of {} sectors", b.NumFats, b.FatSectors());
        return std::nullopt;
    }
    const std::int64_t volumeBytes = b.TotalSectors() * b.BytesPerSector;
    if (b.TotalSectors() <= 0 || volumeBytes > volume.Length()) {
        problem = fmt::format("the file system ({} bytes) is larger than its volume ({} bytes)", volumeBytes,
                              volume.Length());
        return std::nullopt;
    }
    const std::int64_t data = b.DataClusters(l.width == 32);
    const std::int64_t widthMax = l.width == 12 ? 0xFF4 : l.width == 16 ? 0xFFF4 : 0x0FFFFFF5;
    // Counts the entries the table has room for. A FAT16 table of 512 bytes holds 512 * 8 / 16 =
    // 256, and that must cover the data clusters plus entries 0 and 1.
    const std::int64_t tableEntries = b.FatBytes() * 8 / l.width;
    if (data < 1 || data + 1 > widthMax || tableEntries < data + 2) {
        problem = fmt::format("{} data clusters do not fit a FAT{} table of {} entries", data, l.width,
                              tableEntries);
        return std::nullopt;
    }
    // Data clusters are numbered from 2, so 1000 data clusters end at cluster 1001.
    l.maxCluster = static_cast<std::uint32_t>(data + 1);
    if (l.width == 32 ? (b.RootCluster < 2 || b.RootCluster > l.maxCluster) : b.RootEntries == 0) {
        problem = "the root folder lies outside the volume";
        return std::nullopt;
    }
    return l;
}

FatTables::FatTables(ByteSource& volume, const FatLayout& layout)
    : volume_(volume), layout_(layout), windows_(layout.boot.NumFats) {}

bool FatTables::Load(int copy, std::int64_t at, std::size_t n) {
    Window& w = windows_[static_cast<std::size_t>(copy)];
    if (w.start >= 0 && at >= w.start && at + static_cast<std::int64_t>(n) <= w.start + std::ssize(w.bytes))
        return true;
    // Windows start on a window boundary and reach 4 bytes further, so an entry that
    // crosses the boundary still lies in one.
    const std::int64_t start = at / kWindowBytes * kWindowBytes;
    const std::int64_t tableEnd = layout_.boot.FatBytes();
    // The window stops at the table's end, and a short read shrinks it, so the final check tells
    // whether the entry was really read.
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kWindowBytes + 4, tableEnd - start));
    w.bytes.resize(want);
    const SourceRead got = volume_.Read(w.bytes.data(), want, layout_.boot.FatOffset(copy) + start);
    w.bytes.resize(static_cast<std::size_t>(got.bytes));
    w.start = start;
    return at + static_cast<std::int64_t>(n) <= w.start + std::ssize(w.bytes);
}

std::optional<std::uint32_t> FatTables::Entry(int copy, std::uint32_t cluster) {
    if (copy < 0 || copy >= Copies()) return std::nullopt;
    const int width = layout_.width;
    // FAT12 packs two entries in three bytes: cluster 5 reads the word at byte 7 and keeps its
    // upper 12 bits, while cluster 4 reads byte 6 and keeps its lower 12. For cluster 5, FAT16
    // reads byte 10 and FAT32 reads byte 20, masking off the top four bits.
    const std::int64_t at = width == 12 ? std::int64_t{cluster} * 3 / 2 : std::int64_t{cluster} * (width / 8);
    const std::size_t n = width == 32 ? 4 : 2;
    if (at + static_cast<std::int64_t>(n) > layout_.boot.FatBytes() || !Load(copy, at, n))
        return std::nullopt;
    const Window& w = windows_[static_cast<std::size_t>(copy)];
    const ByteReader r(w.bytes.data(), w.bytes.size());
    const auto off = static_cast<std::uint64_t>(at - w.start);
    if (width == 32) return r.u32(off) & 0x0FFFFFFFu;
    const std::uint16_t word = r.u16(off);
    if (width == 16) return word;
    return (cluster & 1 ? word >> 4 : word) & 0xFFFu;
}

bool FatTables::Free(std::uint32_t cluster) {
    for (int c = 0; c < Copies(); ++c) {
        const auto e = Entry(c, cluster);
        if (!e || *e != 0) return false;
    }
    return true;
}

std::optional<std::uint32_t> FatTables::Next(std::uint32_t cluster) {
    std::optional<std::uint32_t> first;
    for (int c = 0; c < Copies(); ++c) {
        const auto e = Entry(c, cluster);
        if (!e || (first && *e != *first)) return std::nullopt;
        first = e;
    }
    return first;
}

} // namespace dorvane
