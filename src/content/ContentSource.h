#pragma once
// The bytes of one file as the structure walks and the content checks read them: a
// carved file still on the device, a recovered file, or bytes in memory. A window over
// them serves the small scattered reads of a walk without a read per field.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/ByteReader.h"

namespace dorvane {

class ContentSource {
  public:
    virtual ~ContentSource() = default;
    // Copies up to out.size() bytes from offset (0 is the file's first byte); fewer only
    // where the bytes end.
    virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    // The bytes [offset, offset + count) in place, cut only where the bytes end; empty
    // when they are not held in memory (the caller copies with ReadAt).
    virtual ByteReader View(std::uint64_t /*offset*/, std::size_t /*count*/) { return {}; }
};

class MemoryContent final : public ContentSource {
  public:
    explicit MemoryContent(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    ByteReader View(std::uint64_t offset, std::size_t count) override;

  private:
    std::span<const std::uint8_t> bytes_;
};

// How a structure walk ended: at the format's own end, at bytes that break the
// structure, where the bytes ran out, or because its guard gave up.
enum class WalkStatus { Found, Broken, Short, Stopped };

// What a long walk asks of the one who runs it before it reads on at offset (from the
// file's first byte): whether to give up there (a stop request, a live file's cluster).
class WalkGuard {
  public:
    virtual ~WalkGuard() = default;
    virtual bool GiveUp(std::uint64_t /*offset*/) { return false; }
};

// Random access to a source through one buffer: a read inside what the window holds
// costs nothing; any other loads the window from there on (readAhead bytes, or more
// when asked for more, at most the scratch).
class ByteWindow {
  public:
    ByteWindow(ContentSource& source, std::span<std::uint8_t> scratch, std::size_t readAhead = 0x10000,
               WalkGuard* guard = nullptr);

    // The bytes [offset, offset + count), fewer only where the source ends (count is cut
    // to the scratch size). Empty, with Stopped() set, once the guard has given up.
    ByteReader Get(std::uint64_t offset, std::size_t count);
    // One byte, or none past the end.
    bool Byte(std::uint64_t offset, std::uint8_t& out);
    std::size_t Capacity() const { return scratch_.size(); }
    bool Stopped() const { return stopped_; }

  private:
    ContentSource& source_;
    std::span<std::uint8_t> scratch_;
    std::size_t readAhead_;
    WalkGuard* guard_;
    ByteReader held_;
    std::uint64_t base_ = 0;
    std::size_t wanted_ = 0; // asked of the source by the last load: held_ shorter means its end
    bool stopped_ = false;
};

} // namespace dorvane
