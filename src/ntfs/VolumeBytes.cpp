/*
 * Implements the three VolumeBytes sources. DriveBytes reads through a TBuffer sector window that
 * zero-fills bad sectors, and reopens the window wider when clusters outgrow it. SourceBytes reads
 * a ByteSource at a fixed offset, bounded by a length. MemoryBytes copies from a span. Each keeps
 * ReadDamage totals: DriveBytes merges its own with the reader's, and the others count short
 * deliveries with CountShort.
 */
#include "ntfs/VolumeBytes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/CheckedMath.h"
#include "engine/ScanContext.h"
#include "ntfs/NtfsBoot.h"
#include "volume/TBuffer.h"

namespace dorvane {

namespace {
constexpr std::uint32_t kWindowSectors = 64;
constexpr std::uint64_t kRequestMax = 1u << 30; // one TBuffer request
} // namespace

void VolumeBytes::CountShort(std::uint64_t count, std::uint64_t delivered) {
    // Missing bytes are rounded up to whole 512-byte sectors: 1 byte short counts as one sector,
    // 513 bytes as two.
    if (delivered < count) damage_.MissingSectors += (count - delivered + 511) / 512;
}

std::optional<BootSectorCopy> VolumeBytes::BackupBoot() {
    const std::uint64_t length = Length();
    if (length == 0) return std::nullopt;
    // The totals are saved and restored so that probing for the backup boot sector, which reads
    // past the volume's end, adds no damage.
    const ReadDamage before = damage_;
    auto found = FindNtfsBackupBoot(
        [this](void* dest, std::size_t count, std::int64_t offset) {
            return static_cast<std::size_t>(Read(dest, count, offset));
        },
        static_cast<std::int64_t>(length));
    damage_ = before; // looking where a backup may be is no read of the volume's data
    return found;
}

DriveBytes::DriveBytes(ScanContext& ctx, std::unique_ptr<TBuffer> reader, std::uint64_t length,
                       std::optional<BootSectorCopy> backup)
    : ctx_(ctx), reader_(std::move(reader)), length_(length), backup_(std::move(backup)) {
    // A bad sector reads as zeros and the rest of the request still comes: the damage
    // counts tell what was not real.
    reader_->ZeroFillDamage = true;
}

// The current reader's totals are added to those kept from readers that PrepareForClusters
// replaced.
ReadDamage DriveBytes::Damage() const {
    ReadDamage d = damage_;
    d += reader_->Damage();
    return d;
}

DriveBytes::~DriveBytes() = default;

std::unique_ptr<DriveBytes> DriveBytes::Open(ScanContext& ctx) {
    if (!ctx.source) return nullptr;
    // An extent length of 0 or less falls back to the length of the whole source.
    const std::int64_t length = ctx.drive.ExtentLength > 0 ? ctx.drive.ExtentLength : ctx.source->Length();
    // The reader takes its geometry from the boot sector; a damaged one would leave it none.
    std::optional<BootSectorCopy> backup;
    std::array<std::uint8_t, 512> primary{};
    const SourceRead got = ctx.source->Read(primary.data(), primary.size(), 0);
    // Sector 0 is tested directly on the source, before any reader exists, because the reader
    // needs a usable boot sector for its geometry.
    if (got.bytes < primary.size() || !IsNtfsBootSector(primary))
        backup = FindNtfsBackupBoot(ReadFrom(*ctx.source), length);
    auto reader = TBuffer::OpenVolume(ctx.source, ctx.Reporter(), ctx.texts, false, kWindowSectors,
                                      backup ? std::span<const std::uint8_t>(backup->Bytes)
                                             : std::span<const std::uint8_t>());
    // A nonzero Status from the reader counts as a failure to open.
    if (!reader || reader->Status != 0) return nullptr;
    return std::unique_ptr<DriveBytes>(new DriveBytes(
        ctx, std::move(reader), length > 0 ? static_cast<std::uint64_t>(length) : 0, std::move(backup)));
}

bool DriveBytes::PrepareForClusters(std::uint64_t clusterBytes) {
    // Example: a 64 KiB cluster needs 128 sectors, more than the 64-sector window, so a reader
    // with a 128-sector window replaces the current one.
    const std::uint64_t sectors = (clusterBytes + 511) / 512;
    if (sectors <= kWindowSectors) return true;
    auto reader = TBuffer::OpenVolume(
        ctx_.source, ctx_.Reporter(), ctx_.texts, false, static_cast<std::uint32_t>(sectors),
        backup_ ? std::span<const std::uint8_t>(backup_->Bytes) : std::span<const std::uint8_t>());
    if (!reader || reader->Status != 0) return false;
    // The old reader's damage is folded into damage_ before that reader is destroyed, so Damage()
    // keeps counting it.
    damage_ += reader_->Damage(); // the totals outlive the reader they came from
    reader_ = std::move(reader);
    reader_->ZeroFillDamage = true;
    return true;
}

std::uint64_t DriveBytes::Read(void* dest, std::uint64_t count, std::int64_t offset) {
    auto* out = static_cast<std::uint8_t*>(dest);
    std::uint64_t done = 0;
    while (done < count) {
        // Each request is capped at kRequestMax so that it fits TBuffer's 32-bit request size.
        const auto want = static_cast<std::uint32_t>(std::min(count - done, kRequestMax));
        const std::int64_t got =
            reader_->ReadBytes(want, out + done, offset + static_cast<std::int64_t>(done));
        if (got <= 0) break;
        done += static_cast<std::uint64_t>(got);
        // A short delivery ends the loop instead of asking again at the same place.
        if (static_cast<std::uint64_t>(got) < want) break;
    }
    if (done < count) damage_.MissingSectors += (count - done + 511) / 512; // never expected: zeros fill
    return done;
}

std::uint64_t SourceBytes::Read(void* dest, std::uint64_t count, std::int64_t offset) {
    std::uint64_t got = 0;
    // A length of 0 or less means no upper bound. A negative offset, or one at or past the length,
    // delivers nothing.
    if (offset >= 0 && (length_ <= 0 || offset < length_)) {
        const std::uint64_t n =
            length_ > 0 ? std::min<std::uint64_t>(count, static_cast<std::uint64_t>(length_ - offset))
                        : count;
        // The source offset plus the volume offset is checked for overflow. On overflow nothing is
        // read, and the whole count is counted as missing.
        if (const auto at = CheckedAdd(offset_, offset)) got = source_.Read(dest, n, *at).bytes;
    }
    CountShort(count, got);
    return got;
}

std::uint64_t MemoryBytes::Read(void* dest, std::uint64_t count, std::int64_t offset) {
    std::uint64_t n = 0;
    if (offset >= 0 && static_cast<std::uint64_t>(offset) < image_.size()) {
        n = std::min<std::uint64_t>(count, image_.size() - static_cast<std::uint64_t>(offset));
        std::memcpy(dest, image_.data() + offset, n);
    }
    CountShort(count, n);
    return n;
}

} // namespace dorvane
