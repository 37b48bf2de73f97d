#pragma once
// A sink that takes at most a fixed number of bytes: a reader misled by a damaged size
// must not write more than the source volume could ever hold.

#include <cstddef>
#include <cstdint>

#include "engine/DataSink.h"

namespace dorvane {

class BoundedSink final : public DataSink {
  public:
    // limit below 0: no bound.
    BoundedSink(DataSink& inner, std::int64_t limit) : inner_(inner), limit_(limit) {}
    // Bytes up to the bound are written; what lies past it is refused.
    [[nodiscard]] bool Write(const void* data, std::size_t n) override {
        const auto written = static_cast<std::uint64_t>(inner_.Written());
        if (limit_ >= 0 && written + n > static_cast<std::uint64_t>(limit_)) {
            overrun_ = true;
            const auto bound = static_cast<std::uint64_t>(limit_);
            // The bytes up to the bound are kept if the inner sink takes them; the write
            // is refused either way.
            if (bound > written) (void)inner_.Write(data, static_cast<std::size_t>(bound - written));
            return false;
        }
        return inner_.Write(data, n);
    }
    std::int64_t Written() const override { return inner_.Written(); }
    void Placed(const ByteRun& run) override { inner_.Placed(run); }
    // A write was refused because it went past the bound.
    bool Overrun() const { return overrun_; }

  private:
    DataSink& inner_;
    std::int64_t limit_;
    bool overrun_ = false;
};

} // namespace dorvane
