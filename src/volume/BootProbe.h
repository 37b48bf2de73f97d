#pragma once
// File-system type and label from a volume's own boot sector, for sources libblkid cannot
// read through a file descriptor (image containers).

#include <cstdint>

#include "volume/ByteSource.h"
#include "volume/FsProbe.h"

namespace dorvane {

// Type "vfat" with Version "FAT12", "FAT16" or "FAT32" and the boot sector's label, or
// "ntfs"; an empty Type when the sector at offset is neither.
FsProbeResult ProbeBootSector(ByteSource& source, std::int64_t offset, std::int64_t length);

} // namespace dorvane
