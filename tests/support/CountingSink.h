#pragma once
// A data sink that only counts what it is given: for runs whose bytes nobody checks.

#include "engine/DataSink.h"

namespace dorvane::test {

class CountingSink final : public DataSink {
  public:
    bool Write(const void*, std::size_t n) override {
        written_ += static_cast<std::int64_t>(n);
        return true;
    }
    std::int64_t Written() const override { return written_; }

  private:
    std::int64_t written_ = 0;
};

} // namespace dorvane::test
