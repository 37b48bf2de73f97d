#pragma once
// The machine's disks and their partitions, from /sys/class/block.

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

struct BlockPartition {
    std::string Name;       // "sdb1"
    std::string Path;       // "/dev/sdb1"
    std::int64_t Start = 0; // bytes from the disk's start
    std::int64_t Length = 0;
    unsigned Major = 0, Minor = 0;
};

struct BlockDisk {
    std::string Name;
    std::string Path;
    std::int64_t Size = 0;
    bool Removable = false;
    unsigned Major = 0, Minor = 0;
    std::vector<BlockPartition> Partitions; // by start
};

// Disks in name order; devices without a medium (size 0), RAM disks and optical drives
// are left out.
std::vector<BlockDisk> ListBlockDisks(const std::string& sysBlock = "/sys/class/block",
                                      const std::string& devDir = "/dev");

} // namespace dorvane
