/*
 * Runs a carving scan over a device range: it reads 8 MiB blocks, probes each position for an NTFS
 * record holding a small file, else asks the registry to detect and measure a type at each
 * 512-byte sector, and hands accepted files to the sink. BlockStream lets detectors peek into the
 * block already read. StopGuard stops content checks along with the scan. Every 256 inner steps
 * the loop polls the stop request and, once a second, reports the count found. Progress is
 * reported in whole percent whenever it changes.
 */
#include "smartscan/CarveLoop.h"

#include "smartscan/StreamContent.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace dorvane {

namespace {

constexpr std::uint64_t kSector = 512;
// The type id the loop gives record-resident files, which no detector produces.
constexpr std::int32_t kResidentRecord = -7;

// What the detectors read through during a scan: the device, with the block the loop
// holds served in place.
class BlockStream final : public SmartStream {
  public:
    explicit BlockStream(SmartStream& device) : device_(device) {}

    // deviceEnd: the device has nothing behind this block.
    void Hold(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size, bool deviceEnd) {
        offset_ = offset;
        bytes_ = bytes;
        size_ = size;
        last_ = deviceEnd;
    }

    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return device_.ReadAt(offset, out);
    }
    ByteReader Peek(std::uint64_t offset, std::size_t count) override {
        const ByteReader direct = device_.Peek(offset, count);
        if (direct.data()) return direct;
        // An offset before the held block or more than size_ bytes into it gets nothing; offset
        // equal to the end is allowed and yields an empty view at the device end.
        if (offset < offset_ || offset - offset_ > size_) return {};
        const std::size_t at = static_cast<std::size_t>(offset - offset_);
        // A request running past the block gets nothing unless the device itself ends there, in
        // which case it is cut to the bytes held.
        if (count > size_ - at && !last_) return {};
        return ByteReader(bytes_ + at, std::min(count, size_ - at));
    }
    bool IsAllocated(std::uint64_t offset) override { return device_.IsAllocated(offset); }

  private:
    SmartStream& device_;
    std::uint64_t offset_ = 0;
    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    bool last_ = false;
};

// A check stops with the scan.
class StopGuard final : public WalkGuard {
  public:
    explicit StopGuard(CarveContext& cx) : cx_(cx) {}
    bool GiveUp(std::uint64_t) override {
        cx_.Tick();
        return cx_.StopRequested();
    }

  private:
    CarveContext& cx_;
};

} // namespace

CheckResult CarveLoop::CheckContent(SmartStream& stream, const CarvedFile& file, ByteReader resident) {
    // A resident file has no detector type, so its content kind comes from the name found in the
    // record.
    const ContentKind kind =
        file.typeId == kResidentRecord ? KindOfName(file.name) : KindOfCarvedType(file.typeId);
    if (!checker_ || kind == ContentKind::None) return {};
    StopGuard guard(cx_);
    if (file.typeId == kResidentRecord) {
        // A resident file's bytes come from the probe's buffer, not the device, since they live
        // inside the record.
        MemoryContent bytes(resident.span());
        return checker_->Check(kind, bytes, file.size, &guard);
    }
    StreamContent bytes(stream, file.location);
    return checker_->Check(kind, bytes, file.size, &guard);
}

std::uint64_t CarveLoop::Run(SmartStream& device, const CarveRange& range, CarveSink& sink) {
    using Clock = std::chrono::steady_clock;
    const std::uint64_t end = range.start + range.length;
    const std::uint64_t cluster = std::max<std::uint64_t>(range.clusterBytes, kSector);
    block_.resize(kBlockBytes);
    std::vector<std::uint8_t>& block = block_;
    BlockStream stream(device);
    std::string recordName;
    std::uint64_t found = 0;
    int lastProgress = -1;
    // Starting at 255 makes the first ++steps reach 256, so the first position already polls.
    std::uint32_t steps = 255; // the first step looks
    auto nextStatus = Clock::now();

    std::uint64_t pos = range.start;
    while (pos < end) {
        // With live files excluded, whole allocated clusters are jumped over before each read.
        if (!cx_.detectExisting) pos = device.SkipAllocated(pos, end, cluster);
        if (pos >= end) break;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, end - pos));
        const std::size_t got = device.ReadAt(pos, std::span(block).first(want));
        // Fewer than 512 bytes cannot hold a sector to test, so the scan ends.
        if (got < kSector) break;
        stream.Hold(pos, block.data(), got, got < want); // short: the device ends here

        // A zero-length range never reaches this line, as pos < end fails; for a 1,000 MiB range
        // with pos 250 MiB past start, progress is 25.
        const int progress = static_cast<int>((pos - range.start) * 100 / range.length);
        if (progress != lastProgress) sink.Progress(lastProgress = progress);
        if (sink.StopRequested() || cx_.StopRequested()) break;

        std::uint64_t next = pos + got; // where the next block starts
        for (std::size_t o = 0; o < got;) {
            if (++steps % 256 == 0) { // the clock and the stop request every 256 steps
                if (Clock::now() >= nextStatus) {
                    sink.FilesFound(found);
                    nextStatus = Clock::now() + std::chrono::seconds(1);
                }
                if (sink.StopRequested() || cx_.StopRequested()) return found;
            }
            const std::uint64_t at = pos + o;
            std::uint64_t size = 0;
            // A record probe needs 1024 bytes left in the block; a recognised record is skipped
            // whole even when its extension is not selected.
            if (probe_ && got - o >= 1024 &&
                probe_->Probe(ByteReader(block.data() + o, 1024), recordName, size)) {
                if (registry_.HasSelectedExtension(recordName)) {
                    CarvedFile file{at, size, kResidentRecord, {}, recordName, {}};
                    file.check = CheckContent(stream, file, probe_->Data());
                    sink.Carved(file);
                    ++found;
                }
                o += 1024;
                continue;
            }
            const ByteReader sector(block.data() + o, std::min<std::size_t>(kSector, got - o));
            const DetectResult d = registry_.DetectAt(cx_, stream, at, sector);
            if (!d.matched) {
                o += kSector;
                continue;
            }
            const Measurement m = registry_.MeasureAt(cx_, stream, at, d.typeId);
            // Rejects an invalid measure, one above the type's maximum, and a back offset larger
            // than at, which would wrap below device offset 0.
            if (!m.valid || m.size > registry_.MaximumSizeOf(d.typeId) ||
                (m.back > 0 && static_cast<std::uint64_t>(m.back) > at)) {
                o += kSector;
                continue;
            }
            // The detected sector may lie inside the file; back moves the start earlier.
            const std::uint64_t location = at - static_cast<std::uint64_t>(m.back);
            CarvedFile file{location, m.size, d.typeId, d.extension, {}, {}};
            file.check = CheckContent(stream, file, {});
            sink.Carved(file);
            ++found;
            // Size rounds up to whole sectors: 1,500 bytes is 3 sectors, or 1,536 bytes skipped.
            const std::uint64_t sectors = (m.size + kSector - 1) / kSector;
            // Without skipFile, or for size 0, the next sector is tried, so files overlapping this
            // one can still be found.
            if (!d.skipFile || sectors == 0) {
                o += kSector;
            } else if (o + sectors * kSector > got) {
                // A file running beyond the block moves the next read to just behind it instead of
                // to the block end.
                next = location + sectors * kSector; // go on behind the file
                break;
            } else {
                o += static_cast<std::size_t>(sectors * kSector);
            }
        }
        pos = next;
    }
    // Reached only by leaving the while loop; a stop noticed inside a block returns earlier
    // without the final 100.
    if (lastProgress != 100) sink.Progress(100);
    return found;
}

} // namespace dorvane
