#pragma once
// Cluster geometry of an unmounted volume, read from its own boot sector (and, for FAT,
// the free count from its allocation table).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace dorvane {

class ByteSource;

struct VolumeGeometry {
    std::uint32_t BytesPerCluster = 0;
    std::int64_t TotalClusters = 0;
    std::int64_t FreeClusters = -1; // -1: not known
};

// Reads count bytes at a byte offset from the volume's start; bytes delivered.
using TableRead = std::function<std::size_t(void* dest, std::size_t count, std::int64_t offset)>;

// Geometry of a FAT12/16/32 or NTFS boot sector (its first 512 bytes); nullopt when it is
// neither or is absurd. TotalClusters x BytesPerCluster always fits a signed 64-bit count.
// read serves the FAT free count.
[[nodiscard]] std::optional<VolumeGeometry> BootGeometry(std::span<const std::uint8_t> sector,
                                                         const TableRead& read);
// The same for the boot sector at offset of source, or for boot (a copy read elsewhere) over
// the tables of the volume at offset.
[[nodiscard]] std::optional<VolumeGeometry> ReadBootGeometry(ByteSource& source, std::int64_t offset,
                                                             std::int64_t length,
                                                             std::span<const std::uint8_t> boot = {});

} // namespace dorvane
