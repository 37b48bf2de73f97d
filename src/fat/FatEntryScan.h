#pragma once
// Recognition of FAT directory entries wherever they lie in blocks of raw sectors, for
// the cluster-by-cluster scan. What a block holds is only noted here: which cluster
// numbering a found entry belongs to, and so which folder holds it and where its data
// lies, is known only once the whole volume was read (FoundFatTree).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fat/FatLongName.h"

namespace dorvane {

class ScanContext;

// A file or folder entry found in a block, with the long name that preceded it there.
struct FoundFatEntry {
    std::int64_t Offset = 0;    // of the short slot, bytes from the region's start
    std::int64_t NameStart = 0; // of the first long-name piece taken (the short slot without one)
    std::array<std::uint8_t, 32> Bytes{};
    std::string Name;          // long name, else the short one (a deleted mark as "_")
    std::uint8_t Checksum = 0; // of the long-name pieces (or of the short name without any)
    std::uint8_t NameFrom = 0; // the highest ordinal gathered (0: none, or a deleted name)
    bool LongName = false;
    // The long name (or, without one, the short slot itself) starts a sector: its first
    // pieces may lie at the end of the folder's previous cluster.
    bool OpenStart = false;
};

// "." and ".." at the start of a sector: the first cluster of a folder, which names itself
// and its parent (0: the root).
struct FoundFatFolderStart {
    std::int64_t Offset = 0;
    std::uint32_t Self = 0;
    std::uint32_t Parent = 0;
};

// Long-name pieces that end a sector with no short entry after them there: the start of
// a name whose short entry lies in the folder's next cluster.
struct FoundFatNameHead {
    std::int64_t End = 0; // bytes from the region's start, just past the last piece
    std::string Text;     // the end of the name (the pieces hold its last characters)
    std::uint8_t Checksum = 0;
    std::uint8_t LowestOrdinal = 0; // 0 for the pieces of a deleted name
};

struct FatEntryScan {
    // Entries created outside (dateFloor, now) are not taken; days since 1899-12-30.
    double dateFloor = 36526.0; // 2000-01-01 00:00
    double now = 0;
    std::size_t found = 0; // entries and folder starts noted so far

    std::vector<FoundFatEntry> entries;
    std::vector<FoundFatFolderStart> folders;
    std::vector<FoundFatNameHead> heads;

    // Scratch kept between blocks so that no slot allocates.
    std::string name;
    FatLongName longName;
    std::vector<std::uint64_t> candidates; // one bit per slot of the block

    // A scan starting now, in the local time of ctx (its utcOffset).
    static FatEntryScan Begin(const ScanContext& ctx);
};

// Examines block (length bytes read from sector blockStartSector of the drive's region)
// in 32-byte slots. First clusters are bounded by the most clusters the region could
// hold. May lower FatDataStart from a volume label when no FAT32 boot sector was found.
void ExamineFatEntries(ScanContext& ctx, FatEntryScan& state, const std::uint8_t* block, std::size_t length,
                       std::int64_t blockStartSector);

// The checksum a long name's pieces carry of their short name (11 bytes).
std::uint8_t ShortNameChecksum(const std::uint8_t* name11);

// Cluster marks of the drive (one per cluster, grown as needed): the first clusters the
// folder walk met.
bool ClusterMarked(const ScanContext& ctx, std::uint32_t cluster);
void MarkCluster(ScanContext& ctx, std::uint32_t cluster);

} // namespace dorvane
