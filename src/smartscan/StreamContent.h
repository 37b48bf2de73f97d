#pragma once
// A file on the stream a scan reads, from its first byte on, as the structure walks and
// the content check read files.

#include "content/ContentSource.h"
#include "smartscan/SmartStream.h"

namespace dorvane {

class StreamContent final : public ContentSource {
  public:
    StreamContent(SmartStream& stream, std::uint64_t start) : stream_(stream), start_(start) {}
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return stream_.ReadAt(start_ + offset, out);
    }
    ByteReader View(std::uint64_t offset, std::size_t count) override {
        return stream_.Peek(start_ + offset, count);
    }

  private:
    SmartStream& stream_;
    std::uint64_t start_;
};

} // namespace dorvane
