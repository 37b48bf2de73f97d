#pragma once
// Recognition of FAT directory entries wherever they lie in a block of raw sectors, for
// the cluster-by-cluster scan: each acceptable entry whose first cluster is new becomes a
// found file of kind 4 with a negative id (renumbered after the scan).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fat/FatLongName.h"

namespace dorvane {

class ScanContext;

struct FatEntryScan {
    // Entries created outside (dateFloor, now) are not taken; days since 1899-12-30.
    double dateFloor = 36526.0; // 2000-01-01 00:00
    double now = 0;
    std::int32_t nextId = -1; // the next record's id: -1, -2, ... in the order found
    std::size_t found = 0;    // records added so far

    // Scratch kept between blocks so that no entry allocates.
    std::string name;
    FatLongName longName;

    // A scan starting now, in the local time of ctx (its utcOffset).
    static FatEntryScan Begin(const ScanContext& ctx);
};

// Examines block (length bytes read from sector blockStartSector of the drive's region)
// in 32-byte slots. Uses ctx.drive's FAT32 geometry and ClusterMarks; may lower
// FatDataStart from a volume label when no FAT32 boot sector was found.
void ExamineFatEntries(ScanContext& ctx, FatEntryScan& state, const std::uint8_t* block, std::size_t length,
                       std::int64_t blockStartSector);

// Cluster marks of the drive (one per cluster, grown as needed): the first clusters already
// listed.
bool ClusterMarked(const ScanContext& ctx, std::uint32_t cluster);
void MarkCluster(ScanContext& ctx, std::uint32_t cluster);

} // namespace dorvane
