#pragma once
// A folder to scan, named on the command line or handed over by a second start, turned
// into the form the analysers compare paths with: the drive's letter and the folder within
// it, ending with a backslash ("D:\Photos\"). A Linux path inside a mounted volume
// ("/media/ann/USB/Photos") goes through the drive whose mount point holds it.

#include <string>
#include <vector>

#include "volume/DriveInfo.h"

namespace dorvane {

struct QueuedFolder {
    std::string folder; // "D:\Photos\"; empty when no drive of the list holds a Linux path
    std::string drive;  // the device or image the folder is on, when the list knows it
};

// given: "D:\Photos", "d:/Photos" or an absolute Linux path (made canonical by the start
// that took it). Reads nothing: the drives' mount points are those of the last refresh.
QueuedFolder MapQueuedFolder(const std::string& given, const std::vector<DriveInfo>& drives);

// A folder argument as the starting process hands it on: a Linux path (absolute or
// relative to the working folder) made absolute and canonical; "D:\..." as it is.
std::string FolderArgument(const std::string& given);

} // namespace dorvane
