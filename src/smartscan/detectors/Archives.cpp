// ZIP (recognised by its end record and carved back from it), ARJ (to its end-of-archive
// header), RAR (block by block to the end block, or its last whole block) and 7z (from
// its start header).

#include "content/RarWalk.h"
#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

#include <algorithm>

namespace dorvane::carve {

namespace {
using namespace std::string_view_literals;
constexpr std::string_view kZipEnd = "PK\x05\x06"sv;
constexpr std::uint64_t kArjLimit = 0x8000000;
} // namespace

bool DetectZip(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() >= 4 && FindBytes(sector, kZipEnd) != kNotFound;
}

Measurement MeasureZip(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    const ByteReader chunk = FetchBytes(stream, start, CarveContext::kChunk, cx.Primary());
    const std::size_t n = chunk.size();
    if (n < 4) return {};
    std::size_t hit = kNotFound;
    for (std::size_t from = 0; from + 4 <= n && hit == kNotFound; from += 512) {
        if (cx.AllocationStop(stream, start + from) || cx.StopRequested()) return {};
        hit = FindBytes(chunk, from, from + 511, kZipEnd);
    }
    if (hit == kNotFound || n - hit < 22) return {};
    const std::uint64_t directoryEnd = std::uint64_t{chunk.u32(hit + 16)} + chunk.u32(hit + 12);
    // The archive starts directoryEnd bytes before its end record: it cannot start before
    // the device.
    const std::int64_t back = static_cast<std::int64_t>(directoryEnd) - static_cast<std::int64_t>(hit);
    if (back > 0 && static_cast<std::uint64_t>(back) > start) return {};
    const ByteReader first = FetchBytes(stream, start - static_cast<std::uint64_t>(back), 4, cx.Secondary());
    if (!BytesAre(first, 0, "PK\x03\x04"sv)) return {};
    return {directoryEnd + chunk.u16(hit + 20) + 22, back, true};
}

bool DetectArj(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() >= 32 && sector.u8(0) == 0x60 && sector.u8(1) == 0xEA && sector.u16(2) <= 2600 &&
           sector.u8(10) == 2;
}

Measurement MeasureArj(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    // A basic header of size 0 ends the archive.
    const auto end =
        SearchChunks(cx, stream, start, {CarveContext::kChunk, kArjLimit + 1, 4, "\x60\xEA\0\0"sv});
    if (!end) return {};
    return {*end + 4, 0, true};
}

bool DetectRar(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() >= 11 && IsRarSignature(sector);
}

Measurement MeasureRar(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    if (FetchBytes(stream, start, 512, cx.Secondary()).size() < 512) return {};
    StreamContent bytes(stream, start);
    MeasureGuard guard(cx, stream, start);
    ByteWindow window(bytes, cx.Primary(), CarveContext::kChunk, &guard);
    const RarEnd end = FindRarEnd(window, nullptr);
    if (end.status != WalkStatus::Found) return {};
    return {end.end, 0, true};
}

bool DetectSevenZip(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() >= 36 && BytesAre(sector, 0, "7z\xBC\xAF\x27\x1C"sv);
}

Measurement MeasureSevenZip(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    if (cx.AllocationStop(stream, start)) return {};
    const ByteReader h = FetchBytes(stream, start, 4096, cx.Secondary());
    if (h.size() < 36) return {};
    const std::uint64_t offset = h.u64(12);
    const std::uint64_t size = h.u64(20);
    // Sums past 64 bits are damage, not a size.
    if (offset > kNoSizeLimit || size > kNoSizeLimit - offset) return {};
    return {offset + size + 32, 0, true};
}

} // namespace dorvane::carve
