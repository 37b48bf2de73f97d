#pragma once
// The only way secure erase reaches a disk: one volume of a block device or raw image file,
// opened for reading and writing, and one checked write that never leaves the volume's
// byte range. Reads go through the same descriptor, so what was written reads back.

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

#include "volume/ByteSource.h"

namespace dorvane {

struct WriterOpen;

class VolumeWriter final : public ByteSource {
  public:
    // Opens device for writing over [offset, offset + length). Block devices are opened
    // exclusively (a mounted or otherwise claimed device refuses). A device or image that
    // is read-only, shorter than the range, or neither a regular file nor a block device
    // is refused.
    static WriterOpen Open(const std::string& device, std::int64_t offset, std::int64_t length);
    ~VolumeWriter() override;
    VolumeWriter(const VolumeWriter&) = delete;
    VolumeWriter& operator=(const VolumeWriter&) = delete;

    // Writes count bytes at volume offset at, all of them or none past the volume's end:
    // a range that does not lie wholly inside [0, Length()) is refused (EINVAL) before
    // anything is written. 0, or the errno of the failed write.
    [[nodiscard]] int Write(std::int64_t at, const void* data, std::uint64_t count);
    // Everything written so far on stable storage; 0 or errno.
    [[nodiscard]] int Sync();

    SourceRead Read(void* dest, std::uint64_t count, std::int64_t offset) override;
    std::int64_t Length() const override { return length_; }
    std::uint32_t SectorSize() const override { return sectorSize_; }
    bool IsBlockDevice() const override { return block_; }
    std::string Name() const override { return path_; }
    std::int64_t Offset() const { return offset_; }
    std::uint64_t BytesWritten() const { return written_; }

  private:
    VolumeWriter(int fd, std::string path, std::int64_t offset, std::int64_t length, bool block,
                 std::uint32_t sectorSize);
    int fd_;
    std::string path_;
    std::int64_t offset_;
    std::int64_t length_;
    bool block_;
    std::uint32_t sectorSize_;
    std::uint64_t written_ = 0;
};

struct WriterOpen {
    std::unique_ptr<VolumeWriter> writer;
    int error = 0; // errno when refused
    // Why, when the errno alone would not say it (a range past the end, a read-only image).
    std::string reason;
};

} // namespace dorvane
