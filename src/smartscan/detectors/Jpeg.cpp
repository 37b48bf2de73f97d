// JPEG: segments are skipped by their lengths until the scan data; inside it the end
// is the first FF D9 that is not followed by the marker of a further image.

#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

#include <algorithm>

namespace dorvane::carve {

namespace {
constexpr std::uint64_t kJpegLimit = 0x1000000;
// The carved file reaches two bytes past the end-of-image marker.
constexpr std::uint64_t kJpegTail = 2;
} // namespace

bool DetectJpeg(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() > 2 && sector.u8(0) == 0xFF && sector.u8(1) == 0xD8 && sector.u8(2) == 0xFF;
}

Measurement MeasureJpeg(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    std::uint64_t limit = kJpegLimit;
    std::uint64_t scanned = 0; // bytes before the current chunk
    std::size_t carry = 0;     // where parsing starts in the next chunk
    bool inScan = false;
    for (;;) {
        if (scanned >= limit || cx.AllocationStop(stream, start + scanned) || cx.StopRequested()) return {};
        cx.Tick();
        const ByteReader c = FetchBytes(stream, start + scanned, CarveContext::kChunk, cx.Primary());
        const std::size_t n = c.size();
        if (n == 0) return {};
        std::size_t p = carry;
        carry = 0;
        while (p < n) {
            const std::uint8_t a = c.u8(p);
            const std::uint8_t b = c.u8(p + 1);
            if (a == 0xFF && b == 0xD8) {
                p += 2;
            } else if (a == 0xFF && b == 0xDA) {
                inScan = true;
                p += 2;
            } else if (inScan) {
                if (a != 0xFF || b != 0xD9) {
                    ++p;
                    continue;
                }
                p += 2;
                // A further image (multi-picture files) follows directly with its marker.
                if (p + 1 < n && c.u8(p) == 0xFF && c.u8(p + 1) >= 0xC0) {
                    inScan = false;
                    continue;
                }
                return {scanned + p + kJpegTail, 0, true};
            } else {
                if (a == 0xFF && b == 0xC0 && p + 9 < n) {
                    // A baseline picture cannot take more than three bytes per pixel.
                    const std::uint64_t pixels = std::uint64_t{Be16(c, p + 5)} * Be16(c, p + 7);
                    limit = std::min(limit, pixels * 3);
                }
                p += 2;
                if (p + 2 > n) break; // the length lies beyond: go on at the next chunk's start
                p += Be16(c, p);
                if (p > n) carry = p - n;
            }
        }
        scanned += n;
    }
}

} // namespace dorvane::carve
