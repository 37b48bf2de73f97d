/*
 * Implements a ContentSource over bytes in memory, and the ByteWindow that serves reads from the
 * stretch it loaded last. Any other read reloads the window from the requested offset, and it
 * takes an in-place view from the source when one is offered before copying into its scratch.
 */
#include "content/ContentSource.h"

#include <algorithm>
#include <cstring>

namespace dorvane {

std::size_t MemoryContent::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
    if (n) std::memcpy(out.data(), bytes_.data() + offset, n);
    return n;
}

ByteReader MemoryContent::View(std::uint64_t offset, std::size_t count) {
    // Past the end the pointer is still non-null, so a ByteWindow takes the empty view as the
    // source's end instead of falling back to ReadAt.
    if (offset > bytes_.size()) return ByteReader(bytes_.data() + bytes_.size(), 0);
    return ByteReader(bytes_.data() + offset,
                      static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset)));
}

ByteWindow::ByteWindow(ContentSource& source, std::span<std::uint8_t> scratch, std::size_t readAhead,
                       WalkGuard* guard)
    : source_(source), scratch_(scratch), readAhead_(std::min(readAhead, scratch.size())), guard_(guard) {}

ByteReader ByteWindow::Get(std::uint64_t offset, std::size_t count) {
    if (stopped_) return {};
    count = std::min(count, scratch_.size());
    // Held already: from base_ on, as far as the window reaches (or the source ended).
    if (held_.data() && offset >= base_ && offset - base_ <= held_.size()) {
        const ByteReader inside = held_.sub(offset - base_, count);
        if (inside.size() == count || held_.size() < wanted_) return inside;
    }
    if (guard_ && guard_->GiveUp(offset)) {
        stopped_ = true;
        held_ = {};
        return {};
    }
    // Each load asks for at least readAhead bytes, so the small reads that follow are served
    // without another load.
    const std::size_t want = std::max(count, readAhead_);
    const ByteReader view = source_.View(offset, want);
    if (view.data()) {
        held_ = view;
    } else {
        const std::size_t got = source_.ReadAt(offset, scratch_.first(want));
        held_ = ByteReader(scratch_.data(), got);
    }
    base_ = offset;
    wanted_ = want;
    return held_.sub(0, count);
}

bool ByteWindow::Byte(std::uint64_t offset, std::uint8_t& out) {
    const ByteReader r = Get(offset, 1);
    if (r.size() < 1) return false;
    out = r.u8(0);
    return true;
}

} // namespace dorvane
