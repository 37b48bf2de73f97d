#include "volume/TBuffer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "base/ByteReader.h"
#include "base/CheckedMath.h"
#include "base/MessageIds.h"
#include "base/Texts.h"
#include "volume/BootSectorLayout.h"
#include "volume/NtfsBootSector.h"

namespace dorvane {

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

std::uint32_t ClampSectors(std::uint32_t sectors) {
    return std::min(std::max<std::uint32_t>(sectors, 1), TBuffer::kMaxWindowSectors);
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Total sectors of a boot sector whose NTFS count at 0x28 is 0.
std::int64_t FallbackSectorCount(const ByteReader& boot) {
    if (Trimmed(boot.chars(0x36, 8)) == "FAT12") return boot.u16(0x13);
    const auto extended = [](std::uint8_t b) { return b == 0x28 || b == 0x29; };
    if (extended(boot.u8(0x26)) || extended(boot.u8(0x42))) {
        const std::uint16_t small = boot.u16(0x13);
        return small != 0 ? small : boot.u32(0x20);
    }
    if (boot.u8(0x15) == 0xF0) return std::int64_t{boot.u16(0x18)} * boot.u16(0x1A) * 80;
    return 0;
}

} // namespace

TBuffer::TBuffer(std::shared_ptr<ByteSource> source, ScanView& log, const Texts& texts)
    : source_(std::move(source)), log_(log), texts_(texts) {}

std::unique_ptr<TBuffer> TBuffer::OpenVolume(std::shared_ptr<ByteSource> source, ScanView& log,
                                             const Texts& texts, bool fat, std::uint32_t windowSectors,
                                             std::span<const std::uint8_t> boot) {
    std::unique_ptr<TBuffer> r(new TBuffer(std::move(source), log, texts));
    r->BytesPerSector = 512;
    r->buffer_.assign(std::size_t{512} * ClampSectors(windowSectors), 0);
    r->BufferBytes = static_cast<std::uint32_t>(r->buffer_.size());
    r->AdoptSectorSize();
    if (!boot.empty()) {
        // The buffer holds these bytes but no window: a read of sector 0 still goes to the device.
        const std::size_t n = std::min(boot.size(), r->buffer_.size());
        std::copy_n(boot.begin(), n, r->buffer_.begin());
        r->DeriveGeometry(static_cast<std::int64_t>(n), fat);
        return r;
    }
    // A boot sector that could not be read is no boot sector, whatever zeros stand for it.
    const std::int64_t delivered = r->ReadSectors(1, 0);
    r->DeriveGeometry(r->badSectors_.empty() ? delivered : 0, fat);
    return r;
}

std::unique_ptr<TBuffer> TBuffer::CloneReader(const TBuffer& source, std::uint32_t windowSectors) {
    std::unique_ptr<TBuffer> r(new TBuffer(source.source_, source.log_, source.texts_));
    r->BytesPerSector = source.BytesPerSector > 0 ? source.BytesPerSector : 512;
    r->buffer_.assign(static_cast<std::size_t>(r->BytesPerSector) * ClampSectors(windowSectors), 0);
    std::copy_n(source.buffer_.begin(),
                std::min({std::size_t{512}, source.buffer_.size(), r->buffer_.size()}), r->buffer_.begin());
    r->BufferBytes = static_cast<std::uint32_t>(r->buffer_.size());
    r->SectorsPerCluster = source.SectorsPerCluster;
    r->TotalClusters = source.TotalClusters;
    return r;
}

std::unique_ptr<TBuffer> TBuffer::OpenBootReader(std::shared_ptr<ByteSource> source, ScanView& log,
                                                 const Texts& texts) {
    std::unique_ptr<TBuffer> r(new TBuffer(std::move(source), log, texts));
    r->BytesPerSector = 512;
    r->buffer_.assign(512, 0);
    r->BufferBytes = 512;
    r->AdoptSectorSize();
    r->Status = r->ReadSectors(1, 0) > 0 && r->badSectors_.empty() ? 0 : 1;
    return r;
}

void TBuffer::LogError(const std::string& text, bool box) {
    log_.LogLine(text, LogKind::Error, box);
}

// A block device reads in its own sector size.
void TBuffer::AdoptSectorSize() {
    if (!source_) return;
    const auto sectorSize = static_cast<std::int32_t>(source_->SectorSize());
    if (sectorSize > 0 && sectorSize <= kMaxSectorSize && sectorSize != BytesPerSector) {
        const std::size_t sectors =
            BytesPerSector > 0 ? buffer_.size() / static_cast<std::size_t>(BytesPerSector) : 1;
        ResizeBuffer(sectorSize, static_cast<std::uint32_t>(std::max<std::size_t>(sectors, 1)));
    }
}

std::int64_t TBuffer::ReadSectors(std::uint16_t count, std::int64_t first) {
    windowBytes_ = 0; // the start of the buffer is about to change
    badSectors_.clear();
    if (!source_) {
        BufferBytes = 0;
        return 0;
    }
    const std::int64_t bps = BytesPerSector;
    if (bps <= 0) {
        BufferBytes = 0;
        return 0;
    }
    const std::int64_t want = std::int64_t{count} * bps;
    if (static_cast<std::uint64_t>(want) > buffer_.size()) ResizeBuffer(BytesPerSector, count);

    // The source never delivers a neighbour's bytes: it ends where the volume ends.
    std::int64_t pos = 0;
    int error = 0;
    std::int64_t got = 0;
    if (first < 0 || __builtin_mul_overflow(first, bps, &pos) || pos > kInt64Max - want) {
        error = EINVAL;
    } else {
        ++deviceReads_;
        const SourceRead r = source_->Read(buffer_.data(), static_cast<std::uint64_t>(want), pos);
        got = static_cast<std::int64_t>(r.bytes);
        error = r.error;
    }
    if (got < want && error != 0) {
        LogError(FormatOsError(fmt::format("{}{}{}{}", texts_.Msg(msg::ReadErrorReadCount), want,
                                           texts_.Msg(msg::ReadErrorResult), got),
                               error),
                 false);
        // One bad sector must not cost its neighbours in the same request.
        if (error != EINVAL) got = RetrySectors(got / bps * bps, want, pos);
    }
    BufferBytes = static_cast<std::uint32_t>(got);
    return got;
}

std::int64_t TBuffer::RetrySectors(std::int64_t at, std::int64_t want, std::int64_t pos) {
    const std::int64_t bps = BytesPerSector;
    while (at < want) {
        ++deviceReads_;
        const SourceRead r = source_->Read(buffer_.data() + at, static_cast<std::uint64_t>(bps), pos + at);
        if (r.bytes == static_cast<std::uint64_t>(bps)) {
            at += bps;
            continue;
        }
        if (r.error == 0) return at + static_cast<std::int64_t>(r.bytes); // the source ends here
        std::memset(buffer_.data() + at, 0, static_cast<std::size_t>(bps));
        badSectors_.push_back(static_cast<std::uint32_t>(at / bps));
        at += bps;
    }
    return want;
}

void TBuffer::DeriveGeometry(std::int64_t delivered, bool fat) {
    if (delivered <= 0) {
        LogError(texts_.Msg(msg::UnableToReadDrive), true);
        Status = 2;
        return;
    }
    const std::size_t size = std::min(static_cast<std::size_t>(delivered), buffer_.size());
    // On FAT32 these bytes hold other fields, never a sector count.
    constexpr unsigned kTotal = bootsector::ntfs::kTotalSectors;
    if (fat && size >= kTotal + 8) std::fill_n(buffer_.begin() + kTotal, 8, std::uint8_t{0});
    const ByteReader boot(buffer_.data(), size);
    auto total = static_cast<std::int64_t>(boot.u64(kTotal));
    if (total == 0) {
        total = FallbackSectorCount(boot);
        if (size >= kTotal + 8)
            for (unsigned i = 0; i < 8; ++i)
                buffer_[kTotal + i] = static_cast<std::uint8_t>(total >> (8 * i));
    }
    // NTFS stores clusters above 128 sectors as a negative shift (0xF8: 256 sectors); a byte
    // that encodes no NTFS size is taken as it stands, FAT has no other form.
    const std::uint8_t spc = boot.u8(bootsector::kSectorsPerCluster);
    const std::uint32_t decoded = fat ? 0 : DecodeNtfsSectorsPerCluster(spc);
    SectorsPerCluster = decoded != 0 ? decoded : spc;
    if (SectorsPerCluster == 0) {
        LogError(texts_.Msg(msg::SectorPerClusterZero), true);
        Status = 1;
        return;
    }
    TotalClusters = total / SectorsPerCluster;
    // An image file has no sector size of its own: one taken from a 4Kn disk counts its
    // sectors in the boot sector's size, and so must every bound here.
    const std::int32_t bootSector = boot.u16(bootsector::kBytesPerSector);
    if (source_ && !source_->IsBlockDevice() && bootSector > BytesPerSector && bootSector <= kMaxSectorSize &&
        (bootSector & (bootSector - 1)) == 0)
        ResizeBuffer(bootSector,
                     static_cast<std::uint32_t>(buffer_.size() / static_cast<std::size_t>(BytesPerSector)));
}

void TBuffer::ResizeBuffer(std::int32_t sectorSize, std::uint32_t sectors) {
    if (sectorSize <= 0 || sectorSize > kMaxSectorSize) return; // no device has such sectors
    sectors = std::min(sectors, kMaxWindowSectors);
    std::vector<std::uint8_t> next(static_cast<std::size_t>(sectorSize) * sectors, 0);
    std::copy_n(buffer_.begin(), std::min(buffer_.size(), next.size()), next.begin());
    if (sectorSize != BytesPerSector) {
        windowBytes_ = 0; // sector numbers of the old size mean nothing now
        badSectors_.clear();
    } else {
        windowBytes_ = std::min(windowBytes_, static_cast<std::int64_t>(next.size()));
    }
    buffer_.swap(next);
    BytesPerSector = sectorSize;
    BufferBytes = static_cast<std::uint32_t>(buffer_.size());
}

bool TBuffer::Hit(std::uint32_t count, std::int64_t offset) const {
    if (windowBytes_ == 0 || offset < 0 || offset > kInt64Max - count) return false;
    const std::int64_t bps = BytesPerSector;
    if (offset / bps < WindowStart || (offset + count) / bps + 1 > WindowEnd) return false;
    return offset - WindowStart * bps + count <= windowBytes_;
}

void TBuffer::ReportRange(int message, std::int64_t value, std::int64_t offset) {
    LogError(
        fmt::format("{}{}||{}||{}||{}", texts_.Msg(message), value, offset, TotalClusters, SectorsPerCluster),
        false);
}

std::int64_t TBuffer::PlanWindow(std::int64_t offset) {
    const std::int64_t bps = BytesPerSector;
    const std::int64_t total = SaturatingMul(TotalClusters, SectorsPerCluster);
    // Planned from the buffer's own length: a short read must not shrink every later window.
    const auto window = static_cast<std::int64_t>(buffer_.size()) / bps;
    WindowStart = std::min(offset / bps, total);
    WindowEnd = WindowStart > kInt64Max - window ? kInt64Max : WindowStart + window;
    WindowEnd = std::min(WindowEnd, total);
    std::int64_t n = WindowEnd - WindowStart;
    if (n == 0) n = 1;
    n = std::min(n, window);
    if (n > total || n < 0) {
        ReportRange(msg::SectorCountInvalid, n, offset);
        n = 0;
    }
    if (WindowStart > total || WindowStart < 0) {
        ReportRange(msg::StartSectorInvalid, WindowStart, offset);
        WindowStart = 0;
    }
    if (WindowEnd > total || WindowEnd < 0) {
        ReportRange(msg::EndSectorInvalid, WindowEnd, offset);
        WindowEnd = 0;
    }
    return n;
}

std::int64_t TBuffer::FirstBadSector(std::int64_t from, std::int64_t to) const {
    const auto it =
        std::lower_bound(badSectors_.begin(), badSectors_.end(), static_cast<std::uint32_t>(from));
    return it != badSectors_.end() && static_cast<std::int64_t>(*it) < to ? *it : to;
}

std::uint64_t TBuffer::SectorsTouched(std::uint64_t count, std::int64_t offset) const {
    const auto bps = static_cast<std::uint64_t>(BytesPerSector);
    const std::uint64_t lead = offset > 0 ? static_cast<std::uint64_t>(offset) % bps : 0;
    return (lead + count + bps - 1) / bps;
}

std::int64_t TBuffer::ReadBytes(std::uint32_t count, void* dest, std::int64_t offset) {
    auto* out = static_cast<std::uint8_t*>(dest);
    std::int64_t copied = 0;
    // The rest of the request lies past the end of the source or the volume.
    const auto missing = [&] {
        damage_.MissingSectors += SectorsTouched(count, offset);
        if (!ZeroFillDamage) return;
        std::memset(out, 0, count);
        copied += count;
    };
    while (count > 0 && BytesPerSector > 0) {
        const std::int64_t bps = BytesPerSector;
        std::int64_t s = 0;
        if (Hit(count, offset)) {
            s = offset - WindowStart * bps;
        } else {
            const std::int64_t n = PlanWindow(offset);
            // A negative offset names no byte of the volume, whatever window was planned.
            if (n <= 0 || offset < 0) {
                missing();
                break;
            }
            // The one-sector window just past the end holds nothing of the volume: that read
            // fails here without asking the device.
            if (WindowStart >= SaturatingMul(TotalClusters, SectorsPerCluster)) {
                windowBytes_ = 0;
                BufferBytes = 0;
                missing();
                break;
            }
            const std::int64_t delivered = ReadSectors(static_cast<std::uint16_t>(n), WindowStart);
            if (BytesPerSector != bps) { // the device opened with another sector size: plan again
                WindowStart = WindowEnd = 0;
                continue;
            }
            windowBytes_ = delivered;
            if (delivered == 0) { // nothing of the source there
                missing();
                break;
            }
            s = offset % bps;
        }
        if (s >= windowBytes_) {
            // The sector arrived only in part; copying from elsewhere would hand out wrong bytes.
            if (s > windowBytes_)
                LogError(fmt::format("{}{}||{}||{}", texts_.Msg(msg::StartOffsetError), s, offset, bps),
                         true);
            missing();
            break;
        }
        std::int64_t m = std::min<std::int64_t>(count, windowBytes_ - s);
        const std::int64_t lastSector = (s + m - 1) / bps + 1;
        const std::int64_t bad = FirstBadSector(s / bps, lastSector);
        bool stop = false;
        if (bad < lastSector) {
            if (ZeroFillDamage) {
                const auto end = std::lower_bound(badSectors_.begin(), badSectors_.end(),
                                                  static_cast<std::uint32_t>(lastSector));
                damage_.UnreadableSectors += static_cast<std::uint64_t>(
                    end - std::lower_bound(badSectors_.begin(), end, static_cast<std::uint32_t>(bad)));
            } else {
                m = std::max<std::int64_t>(bad * bps - s, 0);
                ++damage_.UnreadableSectors;
                stop = true;
            }
        }
        std::memcpy(out, buffer_.data() + s, static_cast<std::size_t>(m));
        out += m;
        offset += m;
        copied += m;
        count -= static_cast<std::uint32_t>(m);
        if (stop) break;
    }
    return copied;
}

} // namespace dorvane
