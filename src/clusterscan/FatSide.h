#pragma once
// The FAT32 side of the cluster scan: the table analysis and folder walk before the block
// loop, the entry recognition inside it, and the header check of its records after it.

#include <cstddef>
#include <cstdint>

namespace dorvane {

class ScanContext;
struct FileInfo;

class FatSide {
  public:
    explicit FatSide(ScanContext& ctx) : ctx_(ctx) {}
    // Loads the table caches and walks the probed FAT32 folder tree.
    void AnalyzeTables();
    // FAT entries in bytes read at startSector; returns how many found files it added.
    std::size_t ExamineEntries(const std::uint8_t* bytes, std::size_t length, std::int64_t startSector);
    // The header check of one record of the FAT kind after the scan.
    void FinishFile(FileInfo& file);

  private:
    ScanContext& ctx_;
};

} // namespace dorvane
