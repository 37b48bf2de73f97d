/*
 * Reads a device or container at absolute offsets through one ByteSource. Every device access
 * passes through DeviceRead, which validates the request and keeps the read and failure counts.
 * RawRead puts a one-block cache in front of it, and RawReadAt and ReadNtfsClusters turn
 * drive-relative positions into absolute ones on top of RawRead. The two table blocks are filled
 * either whole by LoadTableCache or as 4 KiB windows by ReadTable.
 */
#include "volume/RawReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/CheckedMath.h"
#include "volume/ImageSource.h"

namespace dorvane {

namespace {

// Entries read around a table lookup that misses: one page of the copy.
constexpr std::uint64_t kTableWindow = 4096;

} // namespace

std::string RawDevicePath(const DriveInfo& drive) {
    // An empty PhysicalPath falls back to the drive's own DeviceName.
    return drive.PhysicalPath.empty() ? drive.DeviceName : drive.PhysicalPath;
}

bool RawReader::Block::Covers(std::int64_t at, std::uint64_t count) const {
    // The remaining length is compared instead of adding at + count, so a huge count cannot
    // overflow. For example, 8 bytes at offset+4090 of a 4096-byte block fail.
    if (bytes.empty() || at < offset) return false;
    const std::uint64_t from = static_cast<std::uint64_t>(at - offset);
    return from <= bytes.size() && count <= bytes.size() - from;
}

void RawReader::Block::Clear() {
    bytes.clear();
    offset = 0;
    pinned = false;
}

bool RawReader::Open(const std::string& path, int& error) {
    // Closing first drops the old source, caches and failure count, so nothing of a previous
    // device leaks into this one.
    Close();
    error = ENOENT;
    if (path.empty()) return false;
    // Through the image layer, as every other reader: a container's disk, not its file.
    OpenedSource opened = OpenImageSource(path, 0, 0);
    if (!opened.Source) {
        // A failure that reports no errno still returns a nonzero error (EIO).
        error = opened.Error ? opened.Error : EIO;
        return false;
    }
    device_ = std::move(opened.Source);
    return true;
}

void RawReader::Open(std::shared_ptr<ByteSource> device) {
    Close();
    device_ = std::move(device);
}

void RawReader::Close() {
    device_.reset();
    failedReads_ = 0;
    EmptyCaches();
}

void RawReader::EmptyCaches() {
    last_.Clear();
    for (Block& t : tables_)
        t.Clear();
}

RawResult RawReader::DeviceRead(void* dest, std::uint64_t count, std::int64_t offset) {
    RawResult r;
    if (!device_ || offset < 0 || count == 0 || count > kMaxRead) {
        // A missing device gives EBADF and any other bad request gives EINVAL; neither is counted
        // as a device read.
        r.error = device_ ? EINVAL : EBADF;
        return r;
    }
    ++deviceReads_;
    const SourceRead got = device_->Read(dest, count, offset);
    r.bytes = got.bytes;
    r.error = got.error;
    // A short read with no error still succeeds, and the caller checks bytes.
    r.ok = got.error == 0 && got.bytes > 0;
    if (got.error != 0) ++failedReads_;
    return r;
}

RawResult RawReader::RawRead(void* dest, std::uint64_t count, std::int64_t offset) {
    // A hit needs the same offset and a count no larger than the cached block. It copies the
    // block's prefix and does not count as a device read.
    if (count > 0 && !last_.bytes.empty() && offset == last_.offset && count <= last_.bytes.size()) {
        std::memcpy(dest, last_.bytes.data(), static_cast<std::size_t>(count));
        return {true, count, 0};
    }
    const RawResult r = DeviceRead(dest, count, offset);
    // The scan's large blocks are never read twice: copying them would cost as much as the
    // read itself.
    if (r.ok && r.bytes <= kMaxCachedRead) {
        const auto* p = static_cast<const std::uint8_t*>(dest);
        last_.bytes.assign(p, p + r.bytes);
        last_.offset = offset;
    }
    return r;
}

RawResult RawReader::RawReadAt(const DriveInfo& drive, void* dest, std::uint64_t count, std::int64_t offset) {
    const std::int64_t s = drive.SectorBytes;
    if (s == 0 || offset < 0 || count > kMaxRead) return {};
    // Example with 512-byte sectors, offset 1000 and count 100: start is 512, lead 488, and span
    // 588 rounds up to 1024. That reads 1024 bytes at RegionStart+512 and copies 100 of them from
    // scratch+488.
    const std::int64_t start = offset / s * s;
    const std::uint64_t lead = static_cast<std::uint64_t>(offset - start);
    // Whole sectors, at least one.
    std::uint64_t span = lead + std::max<std::uint64_t>(count, 1);
    span = (span + static_cast<std::uint64_t>(s) - 1) / static_cast<std::uint64_t>(s) *
           static_cast<std::uint64_t>(s);
    const auto at = CheckedAdd(drive.RegionStart, start);
    if (!at) return {};
    // An already aligned whole-sector request goes straight into dest, with no scratch copy.
    if (lead == 0 && span == count) return RawRead(dest, count, *at);
    scratch_.resize(static_cast<std::size_t>(span));
    RawResult r = RawRead(scratch_.data(), span, *at);
    // A read that ended before the lead delivers nothing of the request and fails.
    const std::uint64_t avail = r.bytes > lead ? r.bytes - lead : 0;
    r.bytes = std::min(count, avail);
    if (r.bytes == 0 && count > 0) r.ok = false;
    if (r.bytes > 0) std::memcpy(dest, scratch_.data() + lead, static_cast<std::size_t>(r.bytes));
    return r;
}

RawResult RawReader::ReadNtfsClusters(const DriveInfo& drive, void* dest, std::int64_t lcn,
                                      std::uint32_t count) {
    if (lcn < 0 || lcn >= drive.NtfsClusters) return {};
    const auto clusterBytes =
        CheckedMul<std::int64_t>(drive.NtfsSectorsPerCluster, static_cast<std::int64_t>(drive.SectorBytes));
    if (!clusterBytes || *clusterBytes <= 0) return {};
    // Example: 8 sectors × 512 bytes gives 4096 per cluster, so lcn 10 starts 40960 bytes past
    // RegionStart. Every product and sum is checked for overflow.
    const auto pos = CheckedMul(lcn, *clusterBytes);
    const auto length = CheckedMul<std::int64_t>(count, *clusterBytes);
    if (!pos || !length) return {};
    const auto at = CheckedAdd(*pos, drive.RegionStart);
    if (!at) return {};
    return RawRead(dest, static_cast<std::uint64_t>(*length), *at);
}

bool RawReader::LoadTableCache(const DriveInfo& drive, int copy, std::int64_t offset, std::uint64_t length) {
    // Any nonzero copy number uses the second slot.
    Block& t = tables_[copy == 0 ? 0 : 1];
    t.Clear();
    length = std::min(length, kMaxTableCache);
    const auto at = CheckedAdd(drive.RegionStart, offset);
    if (!at || offset < 0 || length == 0) return false;
    t.bytes.resize(static_cast<std::size_t>(length));
    const RawResult r = DeviceRead(t.bytes.data(), length, *at);
    // It is all or nothing: a partial table is dropped, and its buffer of up to 16 MiB is
    // released.
    if (!r.ok || r.bytes < length) {
        t.Clear();
        t.bytes.shrink_to_fit();
        return false;
    }
    t.offset = offset;
    t.pinned = true;
    return true;
}

RawResult RawReader::ReadTable(const DriveInfo& drive, int copy, void* dest, std::uint32_t count,
                               std::int64_t offset) {
    Block& t = tables_[copy == 0 ? 0 : 1];
    if (count == 0 || offset < 0) return {};
    if (!t.Covers(offset, count)) {
        const auto at = CheckedAdd(drive.RegionStart, offset);
        if (!at) return {};
        if (t.pinned) {
            // Beyond the preloaded part: entry by entry.
            const RawResult r = DeviceRead(dest, count, *at);
            return r.bytes < count ? RawResult{false, r.bytes, r.error} : r;
        }
        // The window is aligned down to 4096 bytes. Example: offset 5000 and count 4 give start
        // 4096, want 908 and span 4096, read at RegionStart+4096.
        const std::int64_t start =
            offset / static_cast<std::int64_t>(kTableWindow) * static_cast<std::int64_t>(kTableWindow);
        const std::uint64_t want = static_cast<std::uint64_t>(offset - start) + count;
        const std::uint64_t span = std::max(kTableWindow, want);
        t.bytes.resize(static_cast<std::size_t>(span));
        const RawResult r = DeviceRead(t.bytes.data(), span, *at - (offset - start));
        // Only the delivered bytes are kept, and a failed read leaves the block empty, so the next
        // miss reads again instead of using stale bytes.
        t.bytes.resize(r.ok ? static_cast<std::size_t>(r.bytes) : 0);
        t.offset = start;
        if (!t.Covers(offset, count)) return {false, 0, r.error};
    }
    // By now the block covers the request, either as it was or after reloading.
    std::memcpy(dest, t.bytes.data() + (offset - t.offset), count);
    return {true, count, 0};
}

} // namespace dorvane
