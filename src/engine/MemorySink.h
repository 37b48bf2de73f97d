#pragma once
// A DataSink into memory that never holds more than its limit: previews read found
// files through it, and tests use it to see what a reader delivers.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/DataSink.h"

namespace dorvane {

class MemorySink final : public DataSink {
  public:
    explicit MemorySink(std::size_t limit = std::numeric_limits<std::size_t>::max()) : limit_(limit) {}

    // Keeps what fits under the limit; false when anything had to be dropped.
    [[nodiscard]] bool Write(const void* data, std::size_t n) override;
    std::int64_t Written() const override { return static_cast<std::int64_t>(data_.size()); }

    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::vector<std::uint8_t> Take();
    bool Truncated() const { return truncated_; }
    std::size_t Limit() const { return limit_; }
    void Clear();

  private:
    std::vector<std::uint8_t> data_;
    std::size_t limit_;
    bool truncated_ = false;
};

} // namespace dorvane
