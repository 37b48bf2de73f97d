/*
 * Serves a borrowed span placed at device offset base_: ReadAt copies out of it, and Peek points
 * into it unless copy-only is set. Allocation is a plain list of marked ranges, searched in order.
 */
#include "smartscan/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace dorvane {

std::size_t MemoryStream::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset < base_ || offset - base_ >= bytes_.size()) return 0;
    const std::uint64_t at = offset - base_;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - at));
    if (n) std::memcpy(out.data(), bytes_.data() + at, n);
    return n;
}

ByteReader MemoryStream::Peek(std::uint64_t offset, std::size_t count) {
    if (copyOnly_) return {};
    static const std::uint8_t kNothing = 0; // a non-null empty view: "held, but past the end"
    if (offset < base_) return {};
    // The non-null empty view makes FetchBytes return "past the end" without trying ReadAt.
    if (offset - base_ >= bytes_.size()) return ByteReader(&kNothing, 0);
    const std::uint64_t at = offset - base_;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - at));
    return ByteReader(bytes_.data() + at, n);
}

bool MemoryStream::IsAllocated(std::uint64_t offset) {
    for (const auto& [at, length] : allocated_)
        if (offset >= at && offset - at < length) return true;
    return false;
}

} // namespace dorvane
