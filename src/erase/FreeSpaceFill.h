#pragma once
// Writes the fill over the free clusters of a volume, in runs of consecutive free
// clusters of up to 8 MiB, with the run's progress codes.

#include <atomic>
#include <cstdint>
#include <functional>

namespace dorvane {

class CleanProgress;
class Texts;
class VolumeWriter;

inline constexpr std::uint8_t kFreeSpaceFill = 0xFF;

struct FreeClusterSpace {
    std::int64_t first = 0;  // first cluster number
    std::int64_t count = 0;  // clusters from first
    std::int64_t origin = 0; // volume byte offset of cluster `first`
    std::uint32_t clusterBytes = 0;
    std::function<bool(std::int64_t cluster)> isFree;
    // Code 4 counts free clusters done (FAT) or cluster numbers reached (NTFS).
    bool countFreeOnly = true;
    std::int64_t total = 0; // what code 4 counts up to (sent as code 3)
};

// False when a write failed (posted) or the run was stopped.
bool FillFreeClusters(VolumeWriter& writer, const FreeClusterSpace& space, CleanProgress& progress,
                      const std::atomic<bool>& running, const Texts& texts);

} // namespace dorvane
