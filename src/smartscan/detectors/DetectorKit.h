#pragma once
// Small pieces every detector uses: big-endian fields, bounded byte searches.

#include "base/ByteReader.h"
#include "content/ContentSource.h"
#include "smartscan/CarveContext.h"
#include "smartscan/StreamContent.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace dorvane::carve {

inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

inline std::uint16_t Be16(const ByteReader& r, std::uint64_t at) {
    return static_cast<std::uint16_t>(r.u8(at) << 8 | r.u8(at + 1));
}
inline std::uint32_t Be32(const ByteReader& r, std::uint64_t at) {
    return static_cast<std::uint32_t>(Be16(r, at)) << 16 | Be16(r, at + 2);
}

// True when the bytes at `at` are exactly `text`.
inline bool BytesAre(const ByteReader& r, std::uint64_t at, std::string_view text) {
    return r.has(at, text.size()) && std::memcmp(r.data() + at, text.data(), text.size()) == 0;
}

// The first offset in [from, last] (both inclusive, as start offsets) where pattern
// begins and lies wholly inside r; kNotFound otherwise.
inline std::size_t FindBytes(const ByteReader& r, std::size_t from, std::size_t last,
                             std::string_view pattern) {
    if (pattern.empty() || r.size() < pattern.size()) return kNotFound;
    const std::size_t lastFit = r.size() - pattern.size();
    if (last > lastFit) last = lastFit;
    const unsigned char first = static_cast<unsigned char>(pattern[0]);
    const std::uint8_t* base = r.data();
    std::size_t at = from;
    while (at <= last) {
        const void* hit = std::memchr(base + at, first, last - at + 1);
        if (!hit) return kNotFound;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - base);
        if (std::memcmp(base + at + 1, pattern.data() + 1, pattern.size() - 1) == 0) return at;
        ++at;
    }
    return kNotFound;
}

// The same over the whole reader.
inline std::size_t FindBytes(const ByteReader& r, std::string_view pattern) {
    return FindBytes(r, 0, static_cast<std::size_t>(-1), pattern);
}

// A search for an end marker in chunks read one after the other from the candidate.
struct ChunkSearch {
    std::size_t chunk;    // bytes per read
    std::uint64_t stopAt; // give up before a read once this many bytes were scanned
    std::size_t lastBack; // a chunk of n bytes is searched at offsets 0..n - lastBack
    std::string_view marker;
};

// Offset from start of the first marker found, searching each chunk on its own (a
// marker split between two chunks is not seen). Gives up on an empty read, the stop
// request or the allocation stop before a read.
std::optional<std::uint64_t> SearchChunks(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                          const ChunkSearch& search);

// A walk over a candidate gives up where a measure must: at a live file's cluster (unless
// existing files are carved too) and on a stop request; it also keeps the status clock.
class MeasureGuard final : public WalkGuard {
  public:
    MeasureGuard(CarveContext& cx, SmartStream& stream, std::uint64_t start)
        : cx_(cx), stream_(stream), start_(start) {}
    bool GiveUp(std::uint64_t offset) override {
        cx_.Tick();
        return cx_.AllocationStop(stream_, start_ + offset) || cx_.StopRequested();
    }

  private:
    CarveContext& cx_;
    SmartStream& stream_;
    std::uint64_t start_;
};

} // namespace dorvane::carve
