#pragma once
// How a volume's file system is made again after its data are erased: read from its boot
// sector before the wipe, so the new one has the same kind, FAT width, sector and cluster
// size and label.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fat/FatBoot.h"

namespace dorvane {

// FAT12, 16 or 32 by the rule every FAT driver applies: FAT32 when the 16-bit table size is
// 0, else by the count of data clusters (below 4085: FAT12).
int ExactFatWidth(const FatBootSector& boot);

struct FormatRecipe {
    enum class Kind { Fat, Ntfs };
    Kind kind = Kind::Fat;
    // 0 where the old boot sector gave nothing usable: the tool then chooses.
    int fatWidth = 0;
    std::uint32_t sectorBytes = 0;
    std::uint32_t sectorsPerCluster = 0; // FAT
    std::uint32_t clusterBytes = 0;      // NTFS
    std::uint32_t fatCount = 0;
    std::uint32_t reservedSectors = 0;
    std::uint32_t rootEntries = 0;
    std::uint32_t hiddenSectors = 0;
    std::uint32_t media = 0;
    std::uint32_t heads = 0;
    std::uint32_t sectorsPerTrack = 0;
    // FAT: the 11 bytes of the old label in its own code page (empty: none); NTFS: UTF-8.
    std::string label;

    // The tool's name ("mkfs.fat", "mkntfs").
    const char* Tool() const;
    // Its arguments (args[0] the tool's name) to make the file system in file. A FAT label
    // goes in as kFatLabelStandIn, to be replaced by its own bytes afterwards: the tool
    // would convert them.
    std::vector<std::string> Arguments(const std::string& file) const;
};

// Eleven characters the FAT tool takes as they are, put where the old label's bytes go.
inline constexpr char kFatLabelStandIn[] = "DVNLABEL0X1";

class ByteSource;

// The recipe for volume of kind fsType (1 FAT12/16, 2 FAT32, 3 NTFS); nullopt for other
// kinds. A boot sector that does not fit the kind gives the tool's own choices. The label
// is read from the volume as it stands (the drive list shows it decoded).
std::optional<FormatRecipe> RecipeFor(std::uint8_t fsType, ByteSource& volume);

// The 11 bytes of a FAT volume's label, trailing blanks cut: its root folder's label
// entry, else the boot sector's field; empty when it has none.
std::string RawFatLabel(ByteSource& volume);
// An NTFS volume's label ($Volume's name) as UTF-8; empty when it has none.
std::string NtfsLabel(ByteSource& volume);

} // namespace dorvane
