#pragma once
// A drive as the catalogue knows it: the drive-list entry its scan started from, filled
// with what the analysers found on it (probe results, DeepScan extension records, MFT
// starts), and what its bytes were read from. Found files refer to it by DriveIndex, so a
// refresh of the drive list cannot send them to another volume; a drive that went away is
// marked gone, never erased, until the next scan empties the catalogue.

#include <atomic>

#include "volume/DriveIdentity.h"
#include "volume/DriveInfo.h"

namespace dorvane {

struct CatalogueDrive {
    explicit CatalogueDrive(const DriveInfo& listed) : drive(listed) {}

    DriveInfo drive;
    // Taken by the first open of its bytes (its scan); every later open must find the same.
    DriveIdentity identity;
    std::atomic<bool> gone{false};
};

// The same volume of the same device or image, as two drive lists describe it.
inline bool SameVolume(const DriveInfo& a, const DriveInfo& b) {
    return a.DeviceName == b.DeviceName && a.DeviceOffset == b.DeviceOffset &&
           a.ExtentLength == b.ExtentLength && a.Unallocated() == b.Unallocated();
}

} // namespace dorvane
