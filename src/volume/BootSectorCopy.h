#pragma once
// A boot sector found somewhere other than where the volume's own first sector says,
// or in place of a first sector that cannot serve: which file system's it is, its bytes
// and where on the volume they were read.

#include <array>
#include <cstdint>
#include <string>

#include "volume/ByteSource.h"
#include "volume/VolumeGeometry.h"

namespace dorvane {

struct BootSectorCopy {
    std::array<std::uint8_t, 512> Bytes{};
    std::int64_t Offset = 0; // byte offset on the volume; 0 for the primary
    std::string FsName;      // "NTFS", "FAT32"
};

// Reads of a byte source as a TableRead (bytes delivered; a failed read delivers what it got).
inline TableRead ReadFrom(ByteSource& source) {
    return [&source](void* dest, std::size_t count, std::int64_t offset) {
        return static_cast<std::size_t>(source.Read(dest, count, offset).bytes);
    };
}

} // namespace dorvane
