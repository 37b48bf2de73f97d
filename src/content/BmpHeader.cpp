/*
 * Parses a bitmap's file header and info header into a BmpHeader, reading the 12-byte core form
 * with unsigned 16-bit sides and the other known sizes with signed 32-bit sides, and works out the
 * padded length of one pixel row from width and depth.
 */
#include "content/BmpHeader.h"

namespace dorvane {

namespace {

constexpr std::uint32_t kCoreHeader = 12;

bool KnownHeaderSize(std::uint32_t n) {
    switch (n) {
    case 16: // OS/2 2.x, short form
    case 40:
    case 52:
    case 56:
    case 64: // OS/2 2.x
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<BmpHeader> ReadBmpHeader(const ByteReader& r) {
    if (r.chars(0, 2) != "BM") return {};
    BmpHeader h;
    // The info header's size sits at byte 14, and the whole header it names must lie inside the
    // bytes before any field is read.
    if (!r.tryU32(14, h.headerSize) || !r.has(kBmpFileHeaderBytes, h.headerSize)) return {};
    h.fileSize = r.u32(2);
    h.pixelOffset = r.u32(10);
    if (h.headerSize == kCoreHeader) {
        h.width = r.u16(18);
        h.height = r.u16(20);
        h.bitsPerPixel = r.u16(24);
        return h;
    }
    if (!KnownHeaderSize(h.headerSize)) return {};
    h.width = r.i32(18);
    h.height = r.i32(22);
    h.bitsPerPixel = r.u16(28);
    // The 16-byte short form ends before this field, so its compression stays 0.
    if (h.headerSize >= 20) h.compression = r.u32(30);
    return h;
}

std::optional<std::uint64_t> BmpRowBytes(const BmpHeader& h) {
    if (h.width <= 0 || h.bitsPerPixel == 0 || h.bitsPerPixel > 64) return {};
    // Worked example: width 3 at 24 bits is 72 bits, plus 31 is 103, and 103 / 32 * 4 gives 12
    // bytes, which is 9 bytes padded to 12.
    return (static_cast<std::uint64_t>(h.width) * h.bitsPerPixel + 31) / 32 * 4;
}

} // namespace dorvane
