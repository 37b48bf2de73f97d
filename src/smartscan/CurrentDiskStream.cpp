/*
 * Serves SmartScan reads from a shared byte source whose first byte lies at a device offset. Every
 * offset a caller passes is absolute, and the stream subtracts the partition start before it reads
 * the source or asks the allocation map. Reads that the source fails are retried sector by sector,
 * and the failures are tallied in damage_, which callers inspect after a run or a copy.
 */
#include "smartscan/CurrentDiskStream.h"

#include <algorithm>
#include <cstring>

namespace dorvane {

namespace {
// Retry size after a failed read: a failed 4096-byte request becomes up to eight 512-byte reads.
constexpr std::uint64_t kSector = 512;
}

TCurrentDiskStream::TCurrentDiskStream(std::shared_ptr<ByteSource> source, std::uint64_t partitionStart,
                                       AllocationMap allocation)
    : source_(std::move(source)), start_(partitionStart), allocation_(std::move(allocation)) {}

std::uint64_t TCurrentDiskStream::Length() const {
    // A missing source and a negative length both count as 0, which ReadAt treats as "end
    // unknown".
    const std::int64_t n = source_ ? source_->Length() : 0;
    return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

std::size_t TCurrentDiskStream::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    // Offsets before the partition start lie outside the source and yield nothing.
    if (!source_ || offset < start_ || out.empty()) return 0;
    const std::uint64_t at = offset - start_;
    const std::uint64_t length = Length();
    // The source takes a signed offset, so a relative offset above INT64_MAX cannot be passed and
    // reads as nothing.
    if (at > static_cast<std::uint64_t>(INT64_MAX)) return 0;
    const SourceRead first = source_->Read(out.data(), out.size(), static_cast<std::int64_t>(at));
    std::uint64_t done = std::min<std::uint64_t>(first.bytes, out.size());
    // A full read, or a short one with no error (the source's end), is returned as is; only a
    // short read with an error goes on to the retry.
    if (done == out.size() || first.error == 0) return static_cast<std::size_t>(done);
    // The device failed somewhere in the request: what it can still give comes sector by
    // sector, bounded by the request and the drive's end.
    done -= done % kSector;
    // done was cut back to whole sectors, so 1300 good bytes are retried from byte 1024; with a
    // length of 0 the loop runs to the end of the request.
    while (done < out.size() && (length == 0 || at + done < length)) {
        // The last step is shorter than a sector when the request is not a multiple of 512.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSector, out.size() - done));
        const SourceRead r = source_->Read(out.data() + done, n, static_cast<std::int64_t>(at + done));
        if (r.bytes < n) {
            if (r.error == 0) return static_cast<std::size_t>(done + r.bytes); // the drive ends here
            // A sector that fails again is zeroed and counted, and the loop moves past it so later
            // sectors can still be read.
            std::memset(out.data() + done, 0, n);
            ++damage_.UnreadableSectors;
        }
        done += n;
    }
    return static_cast<std::size_t>(done);
}

bool TCurrentDiskStream::IsAllocated(std::uint64_t offset) {
    if (offset < start_ || offset - start_ > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return allocation_.InUse(static_cast<std::int64_t>(offset - start_));
}

std::uint64_t TCurrentDiskStream::SkipAllocated(std::uint64_t offset, std::uint64_t end,
                                                std::uint64_t /*step*/) {
    // step is not used: the allocation map gives the end of the used run directly. With start S
    // and a used run from relative 4096 to 65536, offset S + 4096 returns S + 65536, capped at
    // end.
    if (!IsAllocated(offset)) return offset;
    const auto free =
        static_cast<std::uint64_t>(allocation_.EndOfUse(static_cast<std::int64_t>(offset - start_)));
    return std::min(end, start_ + free);
}

} // namespace dorvane
