#pragma once
// Where an NTFS volume's boot sector is found: sector 0, or the backup in the volume's
// last sector. The fields and the acceptance test are decoded in volume/NtfsBootSector.

#include <cstdint>
#include <optional>

#include "volume/BootSectorCopy.h"
#include "volume/NtfsBootSector.h"

namespace dorvane {

// The backup boot sector in the volume's last sector, where mkntfs and Windows write it,
// when it is an NTFS boot sector whose sector size is that last sector's and whose
// volume ends before it. volumeBytes: the volume's length (nothing is found when 0).
[[nodiscard]] std::optional<BootSectorCopy> FindNtfsBackupBoot(const TableRead& read,
                                                               std::int64_t volumeBytes);

// Sector 0 when it is an NTFS boot sector, else the backup.
[[nodiscard]] std::optional<BootSectorCopy> FindNtfsBootSector(const TableRead& read,
                                                               std::int64_t volumeBytes);

} // namespace dorvane
