/*
 * Answers per-bit queries on an allocation bitmap and counts clear bits in a range. It counts
 * whole 64-bit words at a time where the range allows.
 */
#include "ntfs/AllocationBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dorvane {

// Bit n of the bitmap is then bit (n mod 64) of the 64-bit word holding it.
static_assert(std::endian::native == std::endian::little);

bool BitInUse(const std::vector<std::uint8_t>& bitmap, std::int64_t n) {
    // Negative indices and bytes past the vector read as in use, so callers never see them as
    // free.
    if (n < 0) return true;
    const auto byte = static_cast<std::uint64_t>(n) / 8;
    if (byte >= bitmap.size()) return true;
    return (bitmap[byte] >> (n % 8)) & 1;
}

// Works in three phases: single bits up to a 64-bit boundary, whole words by popcount, then the
// remaining bits. For start 60 and count 200, it checks 60..63 singly, 64..255 as three words, and
// 256..259 singly.
std::int64_t CountClearBits(const std::vector<std::uint8_t>& bitmap, std::int64_t start, std::int64_t count) {
    if (start < 0 || count <= 0) return 0;
    const auto totalBits =
        static_cast<std::int64_t>(std::min<std::uint64_t>(bitmap.size(), INT64_MAX / 8) * 8);
    if (start >= totalBits) return 0;
    // The range is tested against totalBits - start rather than computing start + count, which
    // could overflow.
    std::int64_t end = std::min(totalBits, count > totalBits - start ? totalBits : start + count);
    std::int64_t clear = 0;
    std::int64_t n = start;
    while (n < end && n % 64 != 0)
        clear += BitInUse(bitmap, n++) ? 0 : 1;
    while (end - n >= 64) {
        std::uint64_t word = 0;
        // n is a multiple of 64 and end - n >= 64 with end <= totalBits, so all eight bytes lie
        // inside the bitmap.
        std::memcpy(&word, bitmap.data() + n / 8, sizeof word);
        clear += 64 - std::popcount(word);
        n += 64;
    }
    while (n < end)
        clear += BitInUse(bitmap, n++) ? 0 : 1;
    return clear;
}

} // namespace dorvane
