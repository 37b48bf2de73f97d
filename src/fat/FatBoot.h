#pragma once
// The FAT analysis' own uses of the boot sector (decoded in volume/FatBootSector): the
// backup of a refused one, and the table width.

#include <cstdint>
#include <optional>

#include "base/ByteReader.h"
#include "volume/BootSectorCopy.h"
#include "volume/FatBootSector.h"

namespace dorvane {

struct DriveInfo;

// FAT32's backup boot sector, for a volume whose sector 0 is refused: at the sector
// primary's field at 0x32 names (when it is a plausible reserved sector) or else at sector 6,
// where formatters put it. Each sector size is tried; the copy must pass the acceptance test,
// have FAT32's layout, that sector size, and name its own place at 0x32.
[[nodiscard]] std::optional<BootSectorCopy> FindFat32BackupBoot(const TableRead& read,
                                                                const ByteReader& primary);

// Entry width of the tables: 32 for kind 2 and unknown kinds; for kind 1 from the
// estimated cluster count (whole volume bytes / cluster bytes) against 4087.
int FatWidth(const DriveInfo& drive, const FatBootSector& boot);

} // namespace dorvane
