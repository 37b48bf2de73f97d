#include "clusterscan/ReadAhead.h"

#include <algorithm>
#include <utility>

namespace dorvane {

void ReadAhead::Start(std::int64_t offset, std::size_t count) {
    Drop();
    if (spare_.size() < count) spare_.resize(count);
    offset_ = offset;
    count_ = count;
    pending_ = std::async(std::launch::async,
                          [this, offset, count] { return device_->Read(spare_.data(), count, offset); });
}

SourceRead ReadAhead::Take(std::vector<std::uint8_t>& buffer) {
    const SourceRead r = pending_.get();
    // Both keep the larger size: the caller's buffer never shrinks under its reads.
    const std::size_t size = std::max(buffer.size(), spare_.size());
    spare_.resize(size);
    buffer.resize(size);
    std::swap(buffer, spare_);
    return r;
}

void ReadAhead::Drop() {
    if (pending_.valid()) pending_.wait();
    pending_ = {};
}

} // namespace dorvane
