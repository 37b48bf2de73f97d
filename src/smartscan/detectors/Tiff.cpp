// TIFF: the IFD chain is walked to its last directory; the file ends at the sector
// holding the last next-IFD pointer, or further where that directory's entries point.

#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

namespace dorvane::carve {

namespace {

constexpr std::uint64_t kTiffLimit = 0x8000000;
// A chain longer than this loops back on itself.
constexpr int kMaxDirectories = 65536;

// A 512-byte window of the file at a 512-aligned offset (plus the few bytes after it,
// for a value that straddles the sector's end).
class TiffWindow {
  public:
    TiffWindow(SmartStream& stream, std::uint64_t start, std::span<std::uint8_t> scratch, bool bigEndian)
        : stream_(stream), start_(start), scratch_(scratch), big_(bigEndian) {}

    // Makes the window hold the sector of offset; false on a short read.
    bool Hold(std::uint64_t offset) {
        const std::uint64_t sector = offset & ~std::uint64_t{511};
        if (held_ && sector == base_) return true;
        bytes_ = FetchBytes(stream_, start_ + sector, 516, scratch_);
        held_ = bytes_.size() >= 512;
        base_ = sector;
        return held_;
    }
    // The stream position after the last read: the end of the window.
    std::uint64_t End() const { return held_ ? base_ + 512 : 0; }

    std::uint16_t U16(std::uint64_t offset) const {
        return big_ ? Be16(bytes_, offset - base_) : bytes_.u16(offset - base_);
    }
    std::uint32_t U32(std::uint64_t offset) const {
        return big_ ? Be32(bytes_, offset - base_) : bytes_.u32(offset - base_);
    }

  private:
    SmartStream& stream_;
    std::uint64_t start_;
    std::span<std::uint8_t> scratch_;
    bool big_;
    bool held_ = false;
    std::uint64_t base_ = 0;
    ByteReader bytes_;
};

// Where an entry's value ends when its value is taken as an offset.
std::uint64_t EntryEnd(std::uint16_t type, std::uint64_t count, std::uint64_t value) {
    switch (type) {
    case 0:
        return 0;
    case 3:
    case 8:
        return value + 2 * count;
    case 4:
    case 9:
    case 11:
        return value + 4 * count;
    case 5:
    case 10:
    case 12:
        return value + 8 * count;
    default:
        return type > 12 ? 0 : value + count;
    }
}

} // namespace

bool DetectTiff(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    using namespace std::string_view_literals;
    return sector.size() >= 4 && (BytesAre(sector, 0, "II*\0"sv) || BytesAre(sector, 0, "MM\0*"sv));
}

Measurement MeasureTiff(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    const ByteReader head = FetchBytes(stream, start, 2, cx.Secondary());
    const bool big = BytesAre(head, 0, "MM");
    TiffWindow win(stream, start, cx.Primary(), big);
    if (!win.Hold(0)) return {};
    std::uint64_t b = win.U32(4);
    std::uint32_t count = 0;
    std::uint32_t next = 0;
    for (int walked = 0;; ++walked) {
        if (walked == kMaxDirectories || cx.AllocationStop(stream, start + win.End()) || cx.StopRequested())
            return {};
        cx.Tick();
        if (b & 1) return {};
        if (!win.Hold(b)) return {};
        count = win.U16(b);
        const std::uint64_t m = b + 2 + std::uint64_t{count} * 12;
        if (!win.Hold(m)) return {};
        next = win.U32(m);
        if (next == 0 || next > kTiffLimit || win.End() > kTiffLimit) break;
        b = next;
    }
    if (next != 0) return {};

    std::uint64_t size = win.End();
    const std::uint64_t sector = b & ~std::uint64_t{511};
    const std::size_t want = ((std::size_t{count} * 12 + 6 + 511) / 512 + 1) * 512;
    const ByteReader last = FetchBytes(stream, start + sector, want, cx.Secondary());
    if (last.size() < want) return {};
    std::uint64_t furthest = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t e = b - sector + 2 + std::uint64_t{i} * 12;
        const std::uint16_t type = big ? Be16(last, e + 2) : last.u16(e + 2);
        const std::uint32_t n = big ? Be32(last, e + 4) : last.u32(e + 4);
        const std::uint32_t v = big ? Be32(last, e + 8) : last.u32(e + 8);
        const std::uint64_t end = EntryEnd(type, n, v);
        if (end < kTiffLimit && end > furthest) furthest = end;
    }
    if (furthest >= size) size = furthest;
    return {size, 0, true};
}

} // namespace dorvane::carve
