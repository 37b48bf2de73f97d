/*
 * Scans the cluster range once and gathers consecutive free clusters into runs, each written from
 * one buffer of fill bytes. flush writes a run, counts it and posts progress. It is also called at
 * each used cluster that ends a run and at the end of the range.
 */
#include "erase/FreeSpaceFill.h"

#include <algorithm>
#include <vector>

#include "erase/CleanProgress.h"
#include "erase/EraseAll.h"
#include "erase/VolumeWriter.h"

namespace dorvane {

bool FillFreeClusters(VolumeWriter& writer, const FreeClusterSpace& space, CleanProgress& progress,
                      const std::atomic<bool>& running, const Texts& texts) {
    progress.Post(CleanCode::ClusterTotal, space.total);
    if (space.clusterBytes == 0) return true;
    // Sets the clusters per run: 4096-byte clusters give 2048, and clusters larger than 8 MiB
    // still give 1.
    const std::int64_t maxRun =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(kEraseBlockBytes / space.clusterBytes));
    const std::vector<std::uint8_t> fill(static_cast<std::size_t>(maxRun) * space.clusterBytes,
                                         kFreeSpaceFill);
    std::int64_t freeDone = 0;
    // A fragmented free space makes many runs: code 4 goes out every thousandth of the way.
    const std::int64_t step = std::max<std::int64_t>(1, space.total / 1000);
    // Starting at -step makes the first flush post.
    std::int64_t posted = -step;
    std::int64_t runStart = -1;
    std::int64_t runLength = 0;
    const auto flush = [&](std::int64_t reached) {
        if (runLength > 0) {
            // With first 2 and 4096-byte clusters, a run starting at cluster 10 lies 32768 bytes
            // after origin.
            const std::int64_t at = space.origin + (runStart - space.first) * space.clusterBytes;
            if (const int e = writer.Write(at, fill.data(),
                                           static_cast<std::uint64_t>(runLength) * space.clusterBytes)) {
                progress.WriteError(e, texts);
                return false;
            }
            freeDone += runLength;
        }
        runStart = -1;
        runLength = 0;
        const std::int64_t done = space.countFreeOnly ? freeDone : reached;
        // ClustersDone goes out once done has grown by step, and at the range's end so the final
        // count is sent.
        if (done - posted >= step || reached == space.first + space.count) {
            posted = done;
            progress.Post(CleanCode::ClustersDone, done);
        }
        progress.Percent(done, space.total);
        return true;
    };
    const std::int64_t end = space.first + space.count;
    for (std::int64_t c = space.first; c < end; ++c) {
        if (!space.isFree(c)) {
            if (runLength > 0 && !flush(c)) return false;
            continue;
        }
        if (runLength == 0) {
            // A stop is honoured only before a run starts, so a started run is written whole.
            if (!running.load()) return false;
            runStart = c;
        }
        if (++runLength == maxRun && !flush(c + 1)) return false;
    }
    return flush(end) && running.load();
}

} // namespace dorvane
