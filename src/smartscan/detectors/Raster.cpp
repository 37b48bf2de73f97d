// BMP, PNG and GIF: a header sanity test on the first sector, then the file's length
// from its header (BMP, any header form) or from its own structure: PNG chunk by chunk
// to IEND, GIF block by block to its trailer. Where the structure breaks, the first end
// marker found after the start stands in, as it always did.

#include "content/BmpHeader.h"
#include "content/GifWalk.h"
#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

namespace dorvane::carve {

namespace {

constexpr std::size_t kSearchChunk = 0x100000;
constexpr std::uint64_t kPngLimit = 0x1000000;
constexpr std::uint64_t kGifLimit = 0x800000;

bool Dimension(std::int64_t v) {
    return v >= 1 && v <= 10000;
}

// The first 512 bytes of the candidate; empty when fewer arrive.
ByteReader FirstSector(CarveContext& cx, SmartStream& stream, std::uint64_t start) {
    const ByteReader r = FetchBytes(stream, start, 512, cx.Secondary());
    return r.size() < 512 ? ByteReader{} : r;
}

bool ChunkType(std::string_view type) {
    for (const char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return type.size() == 4;
}

// The PNG's chunks from the signature on: length, type, data and CRC each, to IEND.
struct PngEnd {
    WalkStatus status = WalkStatus::Broken;
    std::uint64_t end = 0;
};

PngEnd WalkPngChunks(ByteWindow& w) {
    const auto fail = [&w](WalkStatus s) { return PngEnd{w.Stopped() ? WalkStatus::Stopped : s, 0}; };
    // Every chunk moves on by at least 12 bytes; the limit ends the walk.
    for (std::uint64_t p = 8; p < kPngLimit;) {
        const ByteReader c = w.Get(p, 8);
        if (c.size() < 8) return fail(WalkStatus::Short);
        const std::uint32_t length = Be32(c, 0);
        if (length > 0x7FFFFFFF || !ChunkType(c.chars(4, 4))) return fail(WalkStatus::Broken);
        const std::uint64_t end = p + 12 + length;
        if (c.chars(4, 4) == "IEND") {
            if (w.Get(end - 1, 1).size() < 1) return fail(WalkStatus::Short);
            return {WalkStatus::Found, end};
        }
        p = end;
    }
    return fail(WalkStatus::Broken);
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
    // Each header form has its own width and height fields (OS/2 1.x: 16-bit ones); a
    // header of no known form is read as the Windows one. Bottom-up bitmaps only: a
    // negative height is rejected with the rest.
    const auto header = ReadBmpHeader(h);
    const std::int64_t width = header ? header->width : h.i32(18);
    const std::int64_t height = header ? header->height : h.i32(22);
    if (!Dimension(width) || !Dimension(height)) return {};
    return {size, 0, true};
}

bool DetectPng(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() > 7 && BytesAre(sector, 0, "\x89PNG\r\n\x1A\n");
}

Measurement MeasurePng(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    const ByteReader h = FirstSector(cx, stream, start);
    if (h.size() == 0 || !BytesAre(h, 12, "IHDR")) return {};
    if (!Dimension(Be16(h, 18)) || !Dimension(Be16(h, 22))) return {};
    StreamContent bytes(stream, start);
    MeasureGuard guard(cx, stream, start);
    ByteWindow window(bytes, cx.Primary(), kSearchChunk, &guard);
    const PngEnd walked = WalkPngChunks(window);
    if (walked.status == WalkStatus::Found) return {walked.end, 0, true};
    if (walked.status != WalkStatus::Broken) return {};
    const auto end = SearchChunks(cx, stream, start, {kSearchChunk, kPngLimit, 5, "IEND"});
    if (!end) return {};
    return {*end + 8, 0, true}; // the chunk type and its CRC
}

bool DetectGif(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() > 3 && BytesAre(sector, 0, "GIF8");
}

Measurement MeasureGif(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    const ByteReader h = FirstSector(cx, stream, start);
    if (h.size() == 0 || !Dimension(h.u16(6)) || !Dimension(h.u16(8))) return {};
    StreamContent bytes(stream, start);
    MeasureGuard guard(cx, stream, start);
    ByteWindow window(bytes, cx.Primary(), kSearchChunk, &guard);
    const GifEnd walked = FindGifEnd(window, kGifLimit);
    if (walked.status == WalkStatus::Found) return {walked.end, 0, true};
    if (walked.status != WalkStatus::Broken) return {};
    // Block terminator, trailer, and the zeros that follow a file's end on a clean disk.
    using namespace std::string_view_literals;
    const auto end = SearchChunks(cx, stream, start, {kSearchChunk, kGifLimit, 5, "\0;\0\0"sv});
    if (!end) return {};
    return {*end + 2, 0, true};
}

} // namespace dorvane::carve
