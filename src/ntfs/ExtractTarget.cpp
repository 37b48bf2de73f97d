/*
 * Buffers one extraction's output in tail_, a window of the file that starts at offset base_, with
 * pos_ as the write position inside it. Append, Write and Zeros extend the window, and Back moves
 * pos_ back so recent bytes can be written again. Once the window reaches keep_ plus 4 MiB,
 * MaybeFlush passes all but the last keep_ bytes before pos_ to Flush. Flush zeroes anything from
 * zeroFrom_ on and hands the bytes to Send, which stops at limit_. Finish must come last: it
 * flushes the whole window and pads the sink to limit_.
 */
#include "ntfs/ExtractTarget.h"

#include <algorithm>
#include <cstring>

#include "engine/DataSink.h"

namespace dorvane {

namespace {
constexpr std::size_t kFlushBytes = 4u << 20; // held beyond keep before a write to the sink
constexpr std::size_t kZeroPiece = 1u << 20;
constexpr std::uint64_t kSlack = 64u << 10; // a run's last cluster may reach past the size
} // namespace

ExtractTarget::ExtractTarget(DataSink& sink, std::int64_t limit, std::size_t keep, std::int64_t zeroFrom)
    : sink_(sink), limit_(std::max<std::int64_t>(limit, 0)), keep_(keep),
      zeroFrom_(std::max<std::int64_t>(zeroFrom, 0)) {
    // Small files are the common case: hold room for what the file can reach, not a whole
    // flush window.
    const std::uint64_t window = keep_ + kFlushBytes + kZeroPiece;
    // A file with limit 10000 reserves 10000 + 65536 bytes instead of a full window of keep_ + 5
    // MiB.
    tail_.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(window, static_cast<std::uint64_t>(limit_) + kSlack)));
}

std::uint8_t* ExtractTarget::Append(std::size_t n) {
    MaybeFlush();
    const auto at = static_cast<std::size_t>(pos_ - base_);
    // After Back, pos_ lies inside tail_ and old bytes are overwritten in place; the vector grows
    // only past its current end.
    if (at + n > tail_.size()) tail_.resize(at + n);
    pos_ += static_cast<std::int64_t>(n);
    return tail_.data() + at;
}

void ExtractTarget::Write(const std::uint8_t* data, std::size_t n) {
    if (n) std::memcpy(Append(n), data, n);
}

void ExtractTarget::Zeros(std::uint64_t n) {
    while (n > 0 && !Done()) {
        // n of 2.5 MiB goes as 1 MiB, 1 MiB and 0.5 MiB, and the loop stops early once everything
        // still to come lies past limit_.
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n, kZeroPiece));
        std::memset(Append(piece), 0, piece);
        n -= piece;
    }
}

std::span<const std::uint8_t> ExtractTarget::Back(std::size_t n) {
    const std::size_t held = static_cast<std::size_t>(pos_ - base_);
    // Flushed bytes are gone from tail_, so the position cannot move before base_.
    n = std::min(n, held);
    pos_ -= static_cast<std::int64_t>(n);
    return {tail_.data() + (held - n), n};
}

void ExtractTarget::MaybeFlush() {
    if (tail_.size() < keep_ + kFlushBytes) return;
    // With keep_ 64 KiB, base_ 0 and pos_ at the window's end of 4 MiB + 64 KiB, this sends 4 MiB
    // and keeps the last 64 KiB; after a Back it sends less.
    Flush(std::min<std::int64_t>(pos_, base_ + static_cast<std::int64_t>(tail_.size())) -
          static_cast<std::int64_t>(keep_));
}

void ExtractTarget::Flush(std::int64_t upTo) {
    if (upTo <= base_) return;
    const auto n = static_cast<std::size_t>(upTo - base_);
    if (upTo > zeroFrom_) {
        // With base_ 0, zeroFrom_ 100 and upTo 300, bytes 100 to 299 are zeroed before they are
        // sent.
        const auto from = static_cast<std::size_t>(std::max(zeroFrom_, base_) - base_);
        std::memset(tail_.data() + from, 0, n - from);
    }
    Send(tail_.data(), n);
    tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(n));
    base_ = upTo;
}

void ExtractTarget::Send(const std::uint8_t* data, std::size_t n) {
    // Bytes at or past limit never reach the sink.
    const std::int64_t room = limit_ - sent_;
    const std::size_t take = room <= 0 ? 0 : std::min<std::size_t>(n, static_cast<std::size_t>(room));
    if (take == 0 || !ok_) return;
    if (!sink_.Write(data, take)) ok_ = false;
    // sent_ advances even when the write fails; ok_ then stops every later Send and ends the
    // padding loop in Finish.
    sent_ += static_cast<std::int64_t>(take);
}

void ExtractTarget::Placed(ByteRun run) {
    const std::int64_t end = std::min({run.fileOffset + run.length, limit_, zeroFrom_});
    if (run.deviceOffset < 0 || run.fileOffset < 0 || end <= run.fileOffset) return;
    run.length = end - run.fileOffset;
    sink_.Placed(run);
}

bool ExtractTarget::Finish() {
    Flush(base_ + static_cast<std::int64_t>(tail_.size()));
    static constexpr std::uint8_t kZeros[64 * 1024] = {};
    while (ok_ && sent_ < limit_) {
        // limit_ 100000 and sent_ 30000 give two writes of 65536 and 4464 bytes.
        Send(kZeros, static_cast<std::size_t>(std::min<std::int64_t>(limit_ - sent_, sizeof kZeros)));
    }
    return ok_;
}

} // namespace dorvane
