#pragma once
// The volume one run of secure erase works on: a copy of what the drive list knew, so
// that a refresh of the list while the run goes on changes nothing under it.

#include <cstdint>
#include <string>

#include "volume/DriveInfo.h"

namespace dorvane {

struct CleanTarget {
    std::string Device;      // block device or raw image file
    std::int64_t Offset = 0; // the volume's first byte in Device
    std::int64_t Length = 0; // bytes of the volume
    std::uint8_t FsType = 0; // 0 unknown, 1 FAT12/16, 2 FAT32, 3 NTFS
    std::string Label;       // as the drive list shows it, for telling the user
    char Letter = '?';
    bool Unallocated = false;
};

// The volume of a drive-list entry: its extent on the device it is opened through.
CleanTarget CleanTargetOf(const DriveInfo& drive);

} // namespace dorvane
