#pragma once
// The FAT32 side of the cluster scan: the table caches and the folder walk before the
// block loop, the entry recognition inside it, and the header check of its records after
// it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fat/FatEntryScan.h"

namespace dorvane {

class ScanContext;
struct FileInfo;

class FatSide {
  public:
    explicit FatSide(ScanContext& ctx);
    // Loads the table caches when a FAT32 boot sector was found, and walks its folder tree.
    void AnalyzeTables();
    // FAT entries in bytes read at startSector; returns how many found files it added.
    std::size_t ExamineEntries(const std::uint8_t* bytes, std::size_t length, std::int64_t startSector);
    // The header check of one record of the FAT kind after the scan.
    void FinishFile(FileInfo& file);

  private:
    ScanContext& ctx_;
    FatEntryScan entries_;
    std::vector<std::uint8_t> cluster_;
};

} // namespace dorvane
