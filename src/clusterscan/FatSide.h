#pragma once
// The FAT32 side of the cluster scan: the table caches, the table's map of clusters in use
// and the folder walk before the block loop; the entry recognition inside it; after it,
// the found entries as records with their folders and ratings, and the header check.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fat/FatEntryScan.h"
#include "fat/FatUseMap.h"

namespace dorvane {

class ScanContext;
struct FileInfo;

class FatSide {
  public:
    explicit FatSide(ScanContext& ctx);
    // Loads the table caches and the map of clusters in use when a FAT32 boot sector was
    // found, and walks its folder tree.
    void AnalyzeTables();
    // FAT entries in bytes read at startSector; returns how many entries and folder starts
    // it noted.
    std::size_t ExamineEntries(const std::uint8_t* bytes, std::size_t length, std::int64_t startSector);
    // Whether the volume there now gives every sector of first .. first + count - 1 to a
    // file: nothing of an older volume can be left there. False without its table.
    bool InUseNow(std::int64_t first, std::int64_t count) const;
    bool KnowsUse() const { return use_.Loaded(); }
    // After the block loop: the entries found become records of the FAT kind, with
    // negative ids in the order of their sectors, their folders and their ratings.
    void Finish();
    // The header check of one record of the FAT kind after the scan.
    void FinishFile(FileInfo& file);

  private:
    ScanContext& ctx_;
    FatEntryScan entries_;
    FatUseMap use_;
    std::vector<std::uint32_t> walked_;
    std::size_t walkFirst_ = 0; // catalogue positions of the walk's records
    std::size_t walkEnd_ = 0;
    std::vector<std::uint8_t> cluster_;
};

} // namespace dorvane
