#pragma once
// The output of one extraction. Extraction may go back over the last compression unit it
// wrote (raw compressed clusters are replaced by their expansion), so the newest bytes
// are held back until they can no longer change; older bytes go to the sink in large
// writes. Only the first limit bytes ever reach the sink, and Finish pads to limit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/DataSink.h"

namespace dorvane {

class ExtractTarget {
  public:
    // keep: bytes before the position that may still be rewritten (one compression unit).
    // Bytes from zeroFrom on reach the sink as zeros (past a stream's initialized size).
    ExtractTarget(DataSink& sink, std::int64_t limit, std::size_t keep, std::int64_t zeroFrom);

    // Room for n bytes at the position, which moves past them; valid until the next call.
    std::uint8_t* Append(std::size_t n);
    void Write(const std::uint8_t* data, std::size_t n);
    void Zeros(std::uint64_t n);
    // Moves the position back over up to n bytes (never before what was flushed) and
    // returns them.
    std::span<const std::uint8_t> Back(std::size_t n);
    // Tells the sink where bytes of the file lay on the device (what reaches it of them).
    void Placed(ByteRun run);

    // Nothing written from now on can reach the sink any more.
    bool Done() const { return base_ >= limit_; }
    // False once the sink refused bytes (disk full).
    bool Ok() const { return ok_; }
    // Sends everything and pads with zeros up to limit; false when the sink refused bytes.
    [[nodiscard]] bool Finish();

  private:
    void MaybeFlush();
    void Flush(std::int64_t upTo);
    void Send(const std::uint8_t* data, std::size_t n);

    DataSink& sink_;
    std::int64_t limit_;
    std::size_t keep_;
    std::int64_t zeroFrom_;
    std::vector<std::uint8_t> tail_; // bytes from base_ on
    std::int64_t base_ = 0;
    std::int64_t pos_ = 0;
    std::int64_t sent_ = 0;
    bool ok_ = true;
};

} // namespace dorvane
