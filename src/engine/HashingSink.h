#pragma once
// A sink that hashes what it passes on, for a report of the bytes a recovery wrote.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Sha256.h"
#include "engine/DataSink.h"

namespace dorvane {

class HashingSink final : public DataSink {
  public:
    explicit HashingSink(DataSink& inner) : inner_(inner) {}
    [[nodiscard]] bool Write(const void* data, std::size_t n) override {
        if (!inner_.Write(data, n)) {
            lost_ = true;
            return false;
        }
        hash_.Update(data, n);
        return true;
    }
    std::int64_t Written() const override { return inner_.Written(); }
    // Runs that continue the last one on the file and on the device join it.
    void Placed(const ByteRun& run) override {
        if (run.length <= 0 || run.deviceOffset < 0) return;
        if (!runs_.empty()) {
            ByteRun& last = runs_.back();
            if (last.fileOffset + last.length == run.fileOffset &&
                last.deviceOffset + last.length == run.deviceOffset) {
                last.length += run.length;
                return;
            }
        }
        if (runs_.size() < kMaxRuns) runs_.push_back(run);
    }
    const std::vector<ByteRun>& Runs() const { return runs_; }
    // SHA-256 of every byte the inner sink took; empty once a write failed, as how much of
    // it arrived is not known. The sink is spent afterwards.
    std::string HexDigest() { return lost_ ? std::string() : hash_.HexDigest(); }

  private:
    // A file in a million pieces is reported by its first ones.
    static constexpr std::size_t kMaxRuns = 100000;

    DataSink& inner_;
    Sha256 hash_;
    std::vector<ByteRun> runs_;
    bool lost_ = false;
};

} // namespace dorvane
