/*
 * Collects written bytes in a vector capped at a limit, cutting a write at the limit and noting
 * that something was dropped; Take hands the bytes over and leaves the sink empty and not
 * truncated.
 */
#include "engine/MemorySink.h"

#include <algorithm>
#include <utility>

namespace dorvane {

bool MemorySink::Write(const void* data, std::size_t n) {
    // The min keeps the subtraction from wrapping; e.g. limit 10 with 8 held leaves room 2, so a
    // 5-byte write keeps 2 and returns false.
    const std::size_t room = limit_ - std::min(limit_, data_.size());
    const std::size_t take = std::min(n, room);
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (take > 0) data_.insert(data_.end(), p, p + take);
    if (take < n) truncated_ = true;
    return take == n;
}

std::vector<std::uint8_t> MemorySink::Take() {
    std::vector<std::uint8_t> out = std::move(data_);
    Clear();
    return out;
}

void MemorySink::Clear() {
    data_.clear();
    truncated_ = false;
}

} // namespace dorvane
