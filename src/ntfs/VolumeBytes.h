#pragma once
// Where an NTFS volume's bytes come from: the sector window of a drive (scans and
// recovery), a device or image at an offset (the drive list), or memory (tests, fuzzing).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "volume/BootSectorCopy.h"
#include "volume/ByteSource.h"
#include "volume/ReadDamage.h"

namespace dorvane {

class ScanContext;
class TBuffer;

class VolumeBytes {
  public:
    virtual ~VolumeBytes() = default;
    // Copies up to count bytes at volume offset; the bytes delivered. Bytes that are not the
    // disk's own (failed, or past the end) are counted in Damage(), whether they come back
    // as zeros or not at all.
    virtual std::uint64_t Read(void* dest, std::uint64_t count, std::int64_t offset) = 0;
    // Running totals of what reads could not deliver.
    virtual ReadDamage Damage() const { return damage_; }
    // Told the cluster size once known, so that a window can hold a whole cluster.
    [[nodiscard]] virtual bool PrepareForClusters(std::uint64_t /*clusterBytes*/) { return true; }
    // The volume's length in bytes when known, else 0.
    virtual std::uint64_t Length() const { return 0; }
    // The backup boot sector, for a volume whose sector 0 cannot serve; read past what
    // Read may reach (it lies after the volume's last cluster).
    virtual std::optional<BootSectorCopy> BackupBoot();

  protected:
    // For sources without sectors of their own: what a short delivery of count bytes lost.
    void CountShort(std::uint64_t count, std::uint64_t delivered);
    ReadDamage damage_;
};

// A scan context's volume through TBuffer (64-sector window, re-opened with one
// cluster's worth when clusters are larger).
class DriveBytes final : public VolumeBytes {
  public:
    // nullptr when the reader could not be opened.
    // A sector 0 that is no usable NTFS boot sector is stood in for by the backup, which
    // then gives the reader its geometry.
    static std::unique_ptr<DriveBytes> Open(ScanContext& ctx);
    ~DriveBytes() override;
    std::uint64_t Read(void* dest, std::uint64_t count, std::int64_t offset) override;
    [[nodiscard]] bool PrepareForClusters(std::uint64_t clusterBytes) override;
    std::uint64_t Length() const override { return length_; }
    ReadDamage Damage() const override;
    std::optional<BootSectorCopy> BackupBoot() override { return backup_; }

  private:
    DriveBytes(ScanContext& ctx, std::unique_ptr<TBuffer> reader, std::uint64_t length,
               std::optional<BootSectorCopy> backup);
    ScanContext& ctx_;
    std::unique_ptr<TBuffer> reader_;
    std::uint64_t length_ = 0;
    std::optional<BootSectorCopy> backup_;
};

// A device or image from a byte offset, for length bytes.
class SourceBytes final : public VolumeBytes {
  public:
    SourceBytes(ByteSource& source, std::int64_t offset, std::int64_t length)
        : source_(source), offset_(offset), length_(length) {}
    std::uint64_t Read(void* dest, std::uint64_t count, std::int64_t offset) override;
    std::uint64_t Length() const override { return length_ > 0 ? static_cast<std::uint64_t>(length_) : 0; }

  private:
    ByteSource& source_;
    std::int64_t offset_;
    std::int64_t length_;
};

// A volume image held in memory (not owned).
class MemoryBytes final : public VolumeBytes {
  public:
    explicit MemoryBytes(std::span<const std::uint8_t> image) : image_(image) {}
    std::uint64_t Read(void* dest, std::uint64_t count, std::int64_t offset) override;
    std::uint64_t Length() const override { return image_.size(); }

  private:
    std::span<const std::uint8_t> image_;
};

} // namespace dorvane
