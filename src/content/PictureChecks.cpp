// GIF, BMP and TIFF: their structure, which is all a cut file loses. A GIF's blocks must
// reach its trailer; a BMP's pixel rows (or its run-length codes) must fit in the file;
// a TIFF's directories, values and strips must all lie inside it.

#include <string>

#include "base/MessageIds.h"
#include "content/BmpHeader.h"
#include "content/CheckKit.h"
#include "content/GifWalk.h"
#include "content/TiffWalk.h"

namespace dorvane::check {

namespace {

constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

CheckResult Stopped() {
    return {};
}

CheckResult RowsEnd(std::uint64_t row, std::uint64_t height) {
    CheckResult r = CheckResult::Damaged(msg::BmpEndsAtRow, std::to_string(row), Percent(row, height));
    r.damage.push_back({msg::DamageRowOf, std::to_string(height)});
    return r;
}

// Run-length coded rows: the codes must reach their end-of-bitmap mark inside the file.
CheckResult CheckRle(Input& in, ByteWindow& w, const BmpHeader& h) {
    const std::uint64_t height = static_cast<std::uint64_t>(h.height < 0 ? -h.height : h.height);
    std::uint64_t row = 0;
    // Each step moves on by at least two bytes.
    for (std::uint64_t p = h.pixelOffset;;) {
        const ByteReader c = w.Get(p, 2);
        if (w.Stopped()) return Stopped();
        if (c.size() < 2) return RowsEnd(row, height);
        const std::uint8_t count = c.u8(0);
        const std::uint8_t code = c.u8(1);
        p += 2;
        if (count != 0) continue; // a run
        if (code == 0) {
            ++row;
        } else if (code == 1) {
            return CheckResult::Verified();
        } else if (code == 2) {
            const ByteReader delta = w.Get(p, 2);
            if (delta.size() < 2) return RowsEnd(row, height);
            row += delta.u8(1);
            p += 2;
        } else {
            // Literal pixels, padded to a 16-bit boundary.
            const std::uint64_t bytes = h.compression == kRle8 ? code : (code + 1u) / 2;
            p += (bytes + 1) & ~std::uint64_t{1};
        }
        if (row > height) return RowsEnd(height, height); // codes past the last row
        if (p > in.size) return RowsEnd(row, height);
    }
}

class Extent final : public TiffPieces {
  public:
    explicit Extent(std::uint64_t size) : size_(size) {}
    void Piece(const TiffPiece& p) override {
        const bool inside = p.offset <= size_ && p.length <= size_ - p.offset;
        if (p.imageData) {
            ++images_;
            if (inside) ++imagesInside_;
        }
        if (!inside) ++outside_;
    }
    std::uint64_t images_ = 0;
    std::uint64_t imagesInside_ = 0;
    std::uint64_t outside_ = 0;

  private:
    std::uint64_t size_;
};

} // namespace

CheckResult CheckGif(Input& in) {
    ByteWindow w(in.source, in.buffers.window, 0x10000, in.guard);
    if (w.Get(0, 4).chars(0, 4) != "GIF8") return CheckResult::Damaged(msg::SignatureMissing, "GIF", 0);
    const GifEnd g = FindGifEnd(w, in.size);
    if (g.status == WalkStatus::Stopped) return Stopped();
    if (g.status == WalkStatus::Found) return CheckResult::Verified();
    return CheckResult::Damaged(msg::GifEndsEarly);
}

CheckResult CheckBmp(Input& in) {
    ByteWindow w(in.source, in.buffers.window, 0x10000, in.guard);
    const auto h = ReadBmpHeader(w.Get(0, 256));
    if (!h) return CheckResult::Damaged(msg::SignatureMissing, "BMP", 0);
    const std::uint64_t height = static_cast<std::uint64_t>(h->height < 0 ? -h->height : h->height);
    if (h->compression == kRle8 || h->compression == kRle4) return CheckRle(in, w, *h);
    if (h->compression != 0 && h->compression != kBitFields && h->compression != kAlphaBitFields)
        return {}; // JPEG or PNG inside: not looked into
    const auto rowBytes = BmpRowBytes(*h);
    if (!rowBytes || h->pixelOffset > in.size) return RowsEnd(0, height);
    const std::uint64_t rows = (in.size - h->pixelOffset) / *rowBytes;
    if (rows < height) return RowsEnd(rows, height);
    return CheckResult::Verified();
}

CheckResult CheckTiff(Input& in) {
    ByteWindow w(in.source, in.buffers.window, 0x1000, in.guard);
    if (!IsTiffSignature(w.Get(0, 4))) return CheckResult::Damaged(msg::SignatureMissing, "TIFF", 0);
    Extent extent(in.size);
    const WalkStatus s = WalkTiff(w, in.size, in.buffers.numbers, extent);
    if (s == WalkStatus::Stopped) return Stopped();
    if (s != WalkStatus::Found) return CheckResult::Damaged(msg::TiffDirectoryDamaged);
    if (extent.outside_ > 0)
        return CheckResult::Damaged(msg::TiffDataPastEnd, {}, Percent(extent.imagesInside_, extent.images_));
    return CheckResult::Verified();
}

} // namespace dorvane::check
