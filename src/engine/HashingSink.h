#pragma once
// A sink that hashes what it passes on, for a report of the bytes a recovery wrote.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Sha256.h"
#include "engine/DataSink.h"

namespace dorvane {

class HashingSink final : public DataSink {
  public:
    explicit HashingSink(DataSink& inner) : inner_(inner) {}
    bool Write(const void* data, std::size_t n) override {
        if (!inner_.Write(data, n)) {
            lost_ = true;
            return false;
        }
        hash_.Update(data, n);
        return true;
    }
    std::int64_t Written() const override { return inner_.Written(); }
    // SHA-256 of every byte the inner sink took; empty once a write failed, as how much of
    // it arrived is not known. The sink is spent afterwards.
    std::string HexDigest() { return lost_ ? std::string() : hash_.HexDigest(); }

  private:
    DataSink& inner_;
    Sha256 hash_;
    bool lost_ = false;
};

} // namespace dorvane
