/*
 * Gives every stream a process-wide unique id and provides FetchBytes, which prefers a stream's
 * in-place view and copies into the caller's scratch only when the stream holds nothing.
 */
#include "smartscan/SmartStream.h"

#include <algorithm>
#include <atomic>

namespace dorvane {

namespace {
// Ids start at 1; relaxed ordering is enough because only uniqueness matters.
std::atomic<std::uint64_t> nextStreamId{1};
}

SmartStream::SmartStream() : id_(nextStreamId.fetch_add(1, std::memory_order_relaxed)) {}

ByteReader FetchBytes(SmartStream& stream, std::uint64_t offset, std::size_t count,
                      std::span<std::uint8_t> scratch) {
    const ByteReader view = stream.Peek(offset, count);
    // A non-null empty view ("past the end") is returned as is, without a ReadAt.
    if (view.data()) return view;
    const std::size_t n = std::min(count, scratch.size());
    const std::size_t got = stream.ReadAt(offset, scratch.first(n));
    return ByteReader(scratch.data(), std::min(got, n));
}

} // namespace dorvane
