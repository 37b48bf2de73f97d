#pragma once
// The next stretch of a device read on a thread of its own while the scan examines the
// last one: the copy out of the kernel and the examining overlap.

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "volume/ByteSource.h"

namespace dorvane {

class ReadAhead {
  public:
    // device must allow reads from several threads (every ByteSource does).
    explicit ReadAhead(std::shared_ptr<ByteSource> device) : device_(std::move(device)) {}
    ~ReadAhead() { Drop(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts reading count bytes at offset into the spare buffer; one read at a time.
    void Start(std::int64_t offset, std::size_t count);
    // Whether the read started is of count bytes at offset.
    bool Holds(std::int64_t offset, std::size_t count) const {
        return pending_.valid() && offset_ == offset && count_ == count;
    }
    // Waits for the read started and swaps its bytes into buffer (resized to fit), which
    // becomes the next spare.
    SourceRead Take(std::vector<std::uint8_t>& buffer);
    // Waits for any read started and forgets it.
    void Drop();

  private:
    std::shared_ptr<ByteSource> device_;
    std::vector<std::uint8_t> spare_;
    std::future<SourceRead> pending_;
    std::int64_t offset_ = 0;
    std::size_t count_ = 0;
};

} // namespace dorvane
