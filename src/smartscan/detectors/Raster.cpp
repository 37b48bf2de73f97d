// BMP, PNG and GIF: a header sanity test on the first sector, then the file's length
// from its header (BMP) or from the first end marker found (PNG, GIF).

#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

namespace dorvane::carve {

namespace {

constexpr std::size_t kSearchChunk = 0x100000;

bool Dimension(std::int64_t v) {
    return v >= 1 && v <= 10000;
}

// The first 512 bytes of the candidate; empty when fewer arrive.
ByteReader FirstSector(CarveContext& cx, SmartStream& stream, std::uint64_t start) {
    const ByteReader r = FetchBytes(stream, start, 512, cx.Secondary());
    return r.size() < 512 ? ByteReader{} : r;
}

} // namespace

bool DetectBmp(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() > 1 && BytesAre(sector, 0, "BM");
}

Measurement MeasureBmp(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    const ByteReader h = FirstSector(cx, stream, start);
    if (h.size() == 0 || cx.AllocationStop(stream, start + 512)) return {};
    const std::uint32_t size = h.u32(2);
    if (size == 0 || size > 0x2000000) return {};
    // Bottom-up bitmaps only: a negative height is rejected with the rest.
    if (!Dimension(h.i32(18)) || !Dimension(h.i32(22))) return {};
    return {size, 0, true};
}

bool DetectPng(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() > 7 && BytesAre(sector, 0, "\x89PNG\r\n\x1A\n");
}

Measurement MeasurePng(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    const ByteReader h = FirstSector(cx, stream, start);
    if (h.size() == 0 || !BytesAre(h, 12, "IHDR")) return {};
    if (!Dimension(Be16(h, 18)) || !Dimension(Be16(h, 22))) return {};
    const auto end = SearchChunks(cx, stream, start, {kSearchChunk, 0x1000000, 5, "IEND"});
    if (!end) return {};
    return {*end + 8, 0, true}; // the chunk type and its CRC
}

bool DetectGif(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() > 3 && BytesAre(sector, 0, "GIF8");
}

Measurement MeasureGif(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    const ByteReader h = FirstSector(cx, stream, start);
    if (h.size() == 0 || !Dimension(h.u16(6)) || !Dimension(h.u16(8))) return {};
    // Block terminator, trailer, and the zeros that follow a file's end on a clean disk.
    using namespace std::string_view_literals;
    const auto end = SearchChunks(cx, stream, start, {kSearchChunk, 0x800000, 5, "\0;\0\0"sv});
    if (!end) return {};
    return {*end + 2, 0, true};
}

} // namespace dorvane::carve
