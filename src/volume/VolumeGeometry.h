#pragma once
// Cluster geometry of an unmounted volume, read from its own boot sector (and, for FAT,
// the free count from its allocation table).

#include <cstdint>
#include <optional>

namespace dorvane {

class Device;

struct VolumeGeometry {
    std::uint32_t BytesPerCluster = 0;
    std::int64_t TotalClusters = 0;
    std::int64_t FreeClusters = -1; // -1: not known
};

// FAT12/16/32 or NTFS boot sector at offset; nullopt when it is neither or is absurd.
std::optional<VolumeGeometry> ReadBootGeometry(Device& dev, std::int64_t offset, std::int64_t length);

} // namespace dorvane
