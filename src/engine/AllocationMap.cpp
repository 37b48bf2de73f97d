/*
 * Answers, from a one-bit-per-cluster map, whether a volume offset lies in a used cluster and
 * where the run of used clusters starting there ends. Offsets become cluster numbers counted from
 * origin, and Reset sizes the bit array before Mark sets any bits.
 */
#include "engine/AllocationMap.h"

#include "base/CheckedMath.h"

namespace dorvane {

namespace {

bool Bit(const std::vector<std::uint8_t>& bits, std::int64_t n) {
    const auto byte = static_cast<std::size_t>(n / 8);
    return byte < bits.size() && (bits[byte] >> (n % 8)) & 1;
}

} // namespace

bool AllocationMap::InUse(std::int64_t volumeOffset) const {
    if (!Known() || volumeOffset < origin) return false;
    const std::int64_t n = (volumeOffset - origin) / clusterBytes;
    return n < clusters && Bit(inUse, n);
}

std::int64_t AllocationMap::EndOfUse(std::int64_t volumeOffset) const {
    if (!InUse(volumeOffset)) return volumeOffset;
    std::int64_t n = (volumeOffset - origin) / clusterBytes;
    // Whole bytes of used clusters at a time: a full volume is crossed quickly.
    while (n < clusters) {
        // A whole 0xFF byte is skipped only at a byte boundary with eight clusters still inside
        // the map, so the unused bits of the last byte are never counted as clusters.
        if (n % 8 == 0 && n + 8 <= clusters && inUse[static_cast<std::size_t>(n / 8)] == 0xFF) {
            n += 8;
            continue;
        }
        if (!Bit(inUse, n)) break;
        ++n;
    }
    // Example: origin 1000, 512-byte clusters, offset 1600 gives n = 1; if clusters 1 and 2 are
    // used and 3 is free, n stops at 3 and the result is 1000 + 1536 = 2536.
    return SaturatingAdd(origin, SaturatingMul(n, clusterBytes));
}

void AllocationMap::Reset(std::int64_t count, std::int64_t firstOffset, std::uint32_t bytes) {
    clusters = count > 0 ? count : 0;
    origin = firstOffset;
    clusterBytes = bytes;
    inUse.assign(static_cast<std::size_t>((clusters + 7) / 8), 0);
}

} // namespace dorvane
