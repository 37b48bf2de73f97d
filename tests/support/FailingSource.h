#pragma once
// A byte source whose chosen byte ranges cannot be read, as on a disk with bad sectors: a
// request that touches one fails whole with EIO, as a device read does (the default of
// tests/fixtures/tools/failing_device.py).

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "volume/ByteSource.h"

namespace dorvane::test {

struct ByteRange {
    std::int64_t Offset = 0;
    std::int64_t Length = 0;
};

// The "offset length" lines of a damaged variant's .ranges file.
inline std::vector<ByteRange> LoadRanges(const std::string& path) {
    std::vector<ByteRange> out;
    std::ifstream in(path);
    ByteRange r;
    while (in >> r.Offset >> r.Length)
        out.push_back(r);
    return out;
}

class FailingSource final : public ByteSource {
  public:
    FailingSource(std::shared_ptr<ByteSource> inner, std::vector<ByteRange> bad)
        : inner_(std::move(inner)), bad_(std::move(bad)) {}

    SourceRead Read(void* dest, std::uint64_t count, std::int64_t offset) override {
        for (const ByteRange& r : bad_) {
            if (offset < r.Offset + r.Length && r.Offset < offset + static_cast<std::int64_t>(count)) {
                ++failed;
                return {0, EIO};
            }
        }
        return inner_->Read(dest, count, offset);
    }
    std::int64_t Length() const override { return inner_->Length(); }
    std::uint32_t SectorSize() const override { return inner_->SectorSize(); }
    std::string Name() const override { return inner_->Name(); }

    int failed = 0; // requests refused

  private:
    std::shared_ptr<ByteSource> inner_;
    std::vector<ByteRange> bad_;
};

} // namespace dorvane::test
