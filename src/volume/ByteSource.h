#pragma once
// Where a volume's bytes come from: a device or image file from a byte offset, or memory
// (tests, fuzzing). Offsets are relative to the volume's first byte. Sources are read-only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "volume/Device.h"

namespace dorvane {

struct [[nodiscard]] SourceRead {
    std::uint64_t bytes = 0; // delivered from the start of the request
    int error = 0;           // errno of a failed read; 0 for a clean end of the source
};

// pread until count bytes, the end of the file, or an error (retrying interrupted calls).
SourceRead ReadFully(int fd, void* dest, std::uint64_t count, std::int64_t at);

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Copies up to count bytes at offset into dest. Fewer come at the end of the source or
    // where a read failed (then error says why). Safe to call from several threads.
    virtual SourceRead Read(void* dest, std::uint64_t count, std::int64_t offset) = 0;
    // The volume's length in bytes; 0 when unknown.
    virtual std::int64_t Length() const = 0;
    // The device's own sector size; an image file has none and says 512.
    virtual std::uint32_t SectorSize() const { return 512; }
    virtual bool IsBlockDevice() const { return false; }
    virtual std::string Name() const { return {}; }
};

// A device or image file from offset for length bytes (length 0: to its end).
class DeviceSource final : public ByteSource {
  public:
    // nullptr with errno in error when the path cannot be opened for reading.
    static std::shared_ptr<DeviceSource> Open(const std::string& path, std::int64_t offset,
                                              std::int64_t length, int& error);
    SourceRead Read(void* dest, std::uint64_t count, std::int64_t offset) override;
    std::int64_t Length() const override { return length_; }
    std::uint32_t SectorSize() const override { return device_.SectorSize(); }
    bool IsBlockDevice() const override { return device_.IsBlockDevice(); }
    std::string Name() const override { return device_.Path(); }
    std::int64_t BaseOffset() const { return offset_; }
    // The open descriptor, for libblkid's probes.
    int Fd() const { return device_.Fd(); }

  private:
    DeviceSource(Device device, std::int64_t offset, std::int64_t length);
    Device device_;
    std::int64_t offset_;
    std::int64_t length_;
};

// A stretch of another source: a volume inside a disk image.
class SliceSource final : public ByteSource {
  public:
    // length 0 or past the end: up to the end of whole.
    SliceSource(std::shared_ptr<ByteSource> whole, std::int64_t offset, std::int64_t length);
    SourceRead Read(void* dest, std::uint64_t count, std::int64_t offset) override;
    std::int64_t Length() const override { return length_; }
    std::uint32_t SectorSize() const override { return whole_->SectorSize(); }
    std::string Name() const override { return whole_->Name(); }

  private:
    std::shared_ptr<ByteSource> whole_;
    std::int64_t offset_;
    std::int64_t length_;
};

// A volume held in memory; owns a copy or views bytes the caller keeps alive.
class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : view_(bytes) {}
    explicit MemorySource(std::vector<std::uint8_t> bytes) : owned_(std::move(bytes)), view_(owned_) {}
    SourceRead Read(void* dest, std::uint64_t count, std::int64_t offset) override;
    std::int64_t Length() const override { return static_cast<std::int64_t>(view_.size()); }
    std::string Name() const override { return "memory"; }

  private:
    std::vector<std::uint8_t> owned_;
    std::span<const std::uint8_t> view_;
};

} // namespace dorvane
