#pragma once
// Finds the FAT32 or NTFS boot sector of a drive where one can be: the primary, the
// backups (FAT32 sector 6, NTFS last sector), and the same places 63 sectors (32,256
// bytes) later or earlier, for partitions recorded at the wrong offset. The geometry
// found, or a default one guessed from the size, goes into the drive's probe fields;
// RegionStart and RegionEnd move when the boot sector lies at a shifted place.

#include <cstdint>

#include "volume/DriveInfo.h"
#include "volume/FatBootSector.h"  // IsFat32BootSector
#include "volume/NtfsBootSector.h" // IsNtfsBootSectorRaw

namespace dorvane {

class RawReader;

// Shift of a partition recorded one track (63 sectors of 512 bytes) off its real start.
inline constexpr std::int64_t kTrackShift = 0x7E00;

// Probes drive through reader, which must be open on RawDevicePath(drive). Sets
// SectorBytes, TotalSectors, the FAT32 and NTFS geometry, the found flags and FsType (2
// for FAT32, else 3 for NTFS); a drive without RegionEnd gets its extent as region first.
// False when the reader is not open.
[[nodiscard]] bool ProbeVolume(DriveInfo& drive, RawReader& reader);

// The cheap form for the signature scan: the primary, then sector 6. FsType is 0, 2 or
// 3 afterwards; true when a file system was recognised.
[[nodiscard]] bool QuickProbe(DriveInfo& drive, RawReader& reader);

} // namespace dorvane
