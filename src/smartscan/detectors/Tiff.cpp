// TIFF: every directory is walked (the chain and those entries point to, either byte
// order, classic or BigTIFF), and the file ends where the furthest stretch the structure
// names ends: a directory, a value stored outside its entry, or a strip or tile.

#include "content/TiffWalk.h"
#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

#include <algorithm>

namespace dorvane::carve {

namespace {

constexpr std::uint64_t kTiffLimit = 0x8000000;

class Furthest final : public TiffPieces {
  public:
    void Piece(const TiffPiece& p) override {
        const std::uint64_t end = p.offset + p.length;
        if (end < p.offset) return;
        // A value that would end beyond the limit is another tag's number, not a place
        // in this file; image data there makes the file too large, as it should.
        if (!p.imageData && end >= kTiffLimit) return;
        end_ = std::max(end_, end);
    }
    std::uint64_t end_ = 0;
};

} // namespace

bool DetectTiff(CarveContext&, SmartStream&, std::uint64_t, ByteReader sector, std::int32_t) {
    return sector.size() >= 4 && IsTiffSignature(sector);
}

Measurement MeasureTiff(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    StreamContent bytes(stream, start);
    MeasureGuard guard(cx, stream, start);
    // Directories and value arrays lie anywhere: small loads serve the jumps best.
    ByteWindow window(bytes, cx.Primary(), 0x1000, &guard);
    Furthest extent;
    if (WalkTiff(window, kTiffLimit, cx.tiffDirectories, extent) != WalkStatus::Found) return {};
    if (extent.end_ == 0) return {};
    return {extent.end_, 0, true};
}

} // namespace dorvane::carve
