// JPEG: walked marker by marker to the end-of-image marker of its last picture.

#include "content/JpegWalk.h"
#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

namespace dorvane::carve {

namespace {
constexpr std::uint64_t kJpegLimit = 0x1000000;
} // namespace

bool DetectJpeg(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() > 2 && sector.u8(0) == 0xFF && sector.u8(1) == 0xD8 && sector.u8(2) == 0xFF;
}

Measurement MeasureJpeg(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    StreamContent bytes(stream, start);
    MeasureGuard guard(cx, stream, start);
    // Loads of 4 MiB: the live-cluster test falls where it always did, once per chunk.
    ByteWindow window(bytes, cx.Primary(), CarveContext::kChunk, &guard);
    const JpegEnd end = FindJpegEnd(window, kJpegLimit);
    if (end.status != WalkStatus::Found) return {};
    return {end.end, 0, true};
}

} // namespace dorvane::carve
