#pragma once
// Builds the drive list: the machine's volumes, disk images, and the unallocated
// stretches of every disk.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "volume/BootSectorCopy.h"
#include "volume/DriveInfo.h"

namespace dorvane {

class ByteSource;
class DriveLetters;

// One volume of an image or device from a byte offset, whatever its partition table says.
struct ImageVolume {
    std::string Path;
    std::int64_t Offset = 0;
};

struct DriveSources {
    bool Devices = true;             // the machine's block devices
    std::vector<std::string> Images; // image files (or block devices read as such), in the order given
    // Adds path to Images unless it is there; false when it was.
    bool AddImage(const std::string& path) {
        if (std::find(Images.begin(), Images.end(), path) != Images.end()) return false;
        Images.push_back(path);
        return true;
    }
    std::vector<ImageVolume> ImageVolumes;
    std::string SysBlock = "/sys/class/block";
    std::string DevDir = "/dev";
    std::string MountInfo = "/proc/self/mountinfo";
    // Captions of entries without a letter, from the string table.
    std::string Unassigned = "Unassigned";
    std::string Unmounted = "Unmounted";
    std::string Unallocated = "Unallocated";
    // Free clusters of an unmounted NTFS volume from its own bitmap (-1: unknown).
    std::function<std::int64_t(ByteSource&, std::int64_t offset, std::int64_t length)> NtfsFreeClusters;
    // A volume the probe does not recognise: an NTFS or FAT32 boot sector that still serves
    // (sector 0 when only other structures are damaged, else a backup copy).
    std::function<std::optional<BootSectorCopy>(ByteSource&, std::int64_t offset, std::int64_t length)>
        FindBootSector;
};

struct EnumerateResult {
    TDriveInfoArray Drives;
    std::vector<std::string> Errors; // one line per image that could not be used
    // Per image, the DiskNumber its entries carry; -1 when it could not be used.
    std::vector<int> ImageDisks;
    // Per image volume, its index in Drives (a volume an image lists already is not
    // listed twice); -1 when it could not be used.
    std::vector<int> ImageVolumeDrives;
};

EnumerateResult EnumerateDrives(const DriveSources& sources, DriveLetters& letters);

// 0 other, 1 FAT12/16, 2 FAT32, 3 NTFS from a file-system name, by containment, any case.
int FileSystemKind(const std::string& fsName);

// Free stretches above this size become "Unallocated" drives.
constexpr std::int64_t kMinUnallocated = 8 * 1024 * 1024;
// A free stretch at the disk's start begins after the first track.
constexpr std::int64_t kFirstTrackBytes = 32256;

} // namespace dorvane
