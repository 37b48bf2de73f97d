#pragma once
// The checks before a volume is written: not mounted or claimed, not the running system
// (for erasing all), not read-only, a raw image or a device, and openable for writing.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "erase/CleanTarget.h"
#include "volume/MountTable.h"

namespace dorvane {

class Texts;

// What the checks look at besides the target; loaded from the live system, or made by tests.
struct CleanEnvironment {
    MountTable mounts;
    // Block devices that hold the root file system or this program, with the devices
    // beneath them (device-mapper slaves) and the disks those are partitions of.
    std::vector<dev_t> systemDevices;
    std::string sysDevBlock = "/sys/dev/block";

    static CleanEnvironment Load();
};

struct CleanRefusal {
    int error = 0;    // errno, or 0 for a refusal of our own
    std::string text; // what the user is told
};

// Whether target holds the running system or this program (the dialog's "System Drive").
bool HoldsSystem(const CleanTarget& target, const CleanEnvironment& env);

// Where target is mounted, or what claims it; empty when nothing does.
std::string MountedAt(const CleanTarget& target, const CleanEnvironment& env);

// nullopt when target may be erased (eraseAll) or cleaned; otherwise why not. Opens the
// target for writing and closes it again.
std::optional<CleanRefusal> CheckCleanable(const CleanTarget& target, bool eraseAll,
                                           const CleanEnvironment& env, const Texts& texts);

// The user's text for a refused VolumeWriter::Open.
CleanRefusal OpenRefusal(int error, const std::string& reason, const std::string& device, const Texts& texts);

} // namespace dorvane
