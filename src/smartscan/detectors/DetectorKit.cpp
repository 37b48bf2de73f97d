/*
 * Implements the forward chunk search that detectors use to find an end marker.
 */
#include "smartscan/detectors/DetectorKit.h"

namespace dorvane::carve {

std::optional<std::uint64_t> SearchChunks(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                          const ChunkSearch& search) {
    std::uint64_t scanned = 0;
    while (scanned < search.stopAt) {
        if (cx.AllocationStop(stream, start + scanned) || cx.StopRequested()) return std::nullopt;
        cx.Tick();
        const ByteReader chunk = FetchBytes(stream, start + scanned, search.chunk, cx.Primary());
        if (chunk.size() == 0) return std::nullopt;
        if (chunk.size() >= search.lastBack) {
            // With a 4-byte marker and lastBack 4, the last start searched is size - 4, so a
            // marker filling a chunk's final bytes is still found.
            const std::size_t hit = FindBytes(chunk, 0, chunk.size() - search.lastBack, search.marker);
            if (hit != kNotFound) return scanned + hit;
        }
        // The next read begins where this one ended, so a returned offset counts from start.
        scanned += chunk.size();
    }
    return std::nullopt;
}

} // namespace dorvane::carve
