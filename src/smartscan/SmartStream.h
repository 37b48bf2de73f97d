#pragma once
// What the carving detectors read through: absolute-offset reads of a device, a disk
// image or a memory block, plus the file system's answer whether a byte lies in space
// it still uses. The scan loop backs it with its current block or with the device.

#include "base/ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace dorvane {

class SmartStream {
  public:
    SmartStream();
    virtual ~SmartStream() = default;
    SmartStream(const SmartStream&) = delete;
    SmartStream& operator=(const SmartStream&) = delete;

    // Copies up to out.size() bytes from offset; returns the bytes delivered (fewer at the
    // end of the device or on a read error, never an exception).
    virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;

    // The bytes [offset, offset + count) in place, without copying, when the stream holds
    // them in memory: the view is cut only by the end of the device. An empty reader means
    // "not held": the caller copies with ReadAt. A view stays valid until the stream is
    // moved on by its owner (never during one detect or measure call).
    virtual ByteReader Peek(std::uint64_t /*offset*/, std::size_t /*count*/) { return {}; }

    // True when the byte at offset lies in a cluster the volume's file system still
    // uses; always false where the allocation is not known.
    virtual bool IsAllocated(std::uint64_t /*offset*/) { return false; }
    // The first offset from offset on (in steps of step, below end) that IsAllocated
    // calls free; a stream that knows its clusters jumps to the first free one.
    virtual std::uint64_t SkipAllocated(std::uint64_t offset, std::uint64_t end, std::uint64_t step) {
        while (offset < end && IsAllocated(offset))
            offset += step;
        return offset;
    }

    // Tells streams apart for caches keyed by stream and position: unlike an address,
    // an id is never reused by a later stream.
    std::uint64_t Id() const { return id_; }

  private:
    std::uint64_t id_;
};

// Up to count bytes at offset: in place when the stream holds them, else copied into
// scratch (count is cut to its size).
ByteReader FetchBytes(SmartStream& stream, std::uint64_t offset, std::size_t count,
                      std::span<std::uint8_t> scratch);

} // namespace dorvane
