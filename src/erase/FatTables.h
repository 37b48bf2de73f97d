#pragma once
// The allocation tables of a FAT volume as secure erase needs them: every copy read on
// its own, so that a cluster counts as free only where each copy says so, with the exact
// entry width of the volume.

#include <cstdint>
#include <optional>
#include <vector>

#include "fat/FatBoot.h"

namespace dorvane {

class ByteSource;

// The layout of a FAT volume as the erase checks it; nullopt (and why in problem) for a
// boot sector that is refused or whose regions do not fit the volume.
struct FatLayout {
    FatBootSector boot;
    int width = 0;                // 12, 16 or 32
    std::uint32_t maxCluster = 0; // the last cluster of the data area
    std::int64_t ClusterOffset(std::uint32_t cluster) const {
        return (boot.FirstDataSector(width == 32) + (std::int64_t{cluster} - 2) * boot.SectorsPerCluster) *
               boot.BytesPerSector;
    }
    std::uint32_t EndValue() const { return width == 12 ? 0xFF8u : width == 16 ? 0xFFF8u : 0x0FFFFFF8u; }
    std::uint32_t BadValue() const { return EndValue() - 1; }
};

std::optional<FatLayout> ReadFatLayout(ByteSource& volume, int fsType, std::string& problem);

class FatTables {
  public:
    FatTables(ByteSource& volume, const FatLayout& layout);
    int Copies() const { return static_cast<int>(layout_.boot.NumFats); }
    // The entry of cluster in copy; nullopt when that part of the table cannot be read.
    std::optional<std::uint32_t> Entry(int copy, std::uint32_t cluster);
    // Free in every copy. Unreadable entries are not free.
    bool Free(std::uint32_t cluster);
    // The next cluster when every copy agrees; nullopt when they differ or cannot be read.
    std::optional<std::uint32_t> Next(std::uint32_t cluster);

  private:
    bool Load(int copy, std::int64_t at, std::size_t n);
    ByteSource& volume_;
    FatLayout layout_;
    struct Window {
        std::int64_t start = -1;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Window> windows_;
};

} // namespace dorvane
