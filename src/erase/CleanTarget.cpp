/*
 * Copies a drive-list entry into an erase target.
 */
#include "erase/CleanTarget.h"

namespace dorvane {

CleanTarget CleanTargetOf(const DriveInfo& drive) {
    CleanTarget t;
    t.Unallocated = drive.Unallocated();
    // Unallocated space is reached through the physical device path and gets file system type 0,
    // so only erasing all accepts it.
    t.Device = t.Unallocated ? drive.PhysicalPath : drive.DeviceName;
    t.Offset = drive.DeviceOffset;
    // An extent length of zero or less falls back to the drive's total size.
    t.Length = drive.ExtentLength > 0 ? drive.ExtentLength : drive.TotalBytes;
    t.FsType = t.Unallocated ? 0 : drive.FsType;
    t.Label = drive.Label;
    t.Letter = drive.Letter;
    return t;
}

} // namespace dorvane
