#include "content/JpegWalk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace dorvane {

namespace {

constexpr std::uint64_t kLimitStep = 0x400000; // the limit is looked at once per 4 MiB
constexpr std::size_t kScanPiece = 0x10000;
// An MP index of more pictures than this is damaged (cameras write two to a handful).
constexpr std::uint32_t kMaxPictures = 64;

// Markers that may stand between two scans of one picture. Any other FF pair inside
// scan data is damage, and is passed over as data, as the Part's walk and decoders do.
bool BetweenScans(std::uint8_t marker) {
    switch (marker) {
    case 0xC4: // Huffman tables
    case 0xCC: // arithmetic coding conditions
    case 0xD9: // end of image
    case 0xDA: // next scan
    case 0xDB: // quantisation tables
    case 0xDC: // number of lines
    case 0xDD: // restart interval
    case 0xFE: // comment
        return true;
    default:
        return false;
    }
}

std::uint16_t Be16(const ByteReader& r, std::uint64_t at) {
    return static_cast<std::uint16_t>(r.u8(at) << 8 | r.u8(at + 1));
}

std::uint32_t Field32(const ByteReader& r, std::uint64_t at, bool big) {
    if (!big) return r.u32(at);
    return static_cast<std::uint32_t>(Be16(r, at)) << 16 | Be16(r, at + 2);
}

// The end of the last picture an APP2 "MPF" segment lists (0 when it lists none or is
// not one). segment: where the marker's FF lies; length: the segment length field.
std::uint64_t MultiPictureEnd(ByteWindow& w, std::uint64_t segment, std::uint16_t length) {
    const ByteReader s = w.Get(segment + 4, length >= 2 ? length - 2u : 0u);
    if (s.size() < 16 || s.chars(0, 4) != std::string_view("MPF\0", 4)) return 0;
    const std::uint64_t base = segment + 8; // offsets count from the MP header's byte order mark
    const bool big = s.chars(4, 2) == "MM";
    if (!big && s.chars(4, 2) != "II") return 0;
    const ByteReader tiff = s.sub(4, s.size() - 4);
    const std::uint32_t ifd = Field32(tiff, 4, big);
    const std::uint16_t count = big ? Be16(tiff, ifd) : tiff.u16(ifd);
    std::uint32_t entriesAt = 0;
    std::uint32_t entryBytes = 0;
    for (std::uint32_t i = 0; i < count && tiff.has(ifd + 2 + 12ull * i, 12); ++i) {
        const std::uint64_t e = ifd + 2 + 12ull * i;
        const std::uint16_t tag = big ? Be16(tiff, e) : tiff.u16(e);
        if (tag != 0xB002) continue; // MP entries
        entryBytes = Field32(tiff, e + 4, big);
        entriesAt = Field32(tiff, e + 8, big);
    }
    if (entryBytes == 0 || entryBytes % 16 != 0 || entryBytes / 16 > kMaxPictures) return 0;
    // Taken out of the segment first: the reads below move the window.
    std::array<std::pair<std::uint64_t, std::uint64_t>, kMaxPictures> pictures{};
    const std::uint32_t n = entryBytes / 16;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint64_t e = entriesAt + 16ull * k;
        if (!tiff.has(e, 16)) return 0;
        pictures[k] = {Field32(tiff, e + 8, big), Field32(tiff, e + 4, big)};
    }
    std::uint64_t end = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        const auto [offset, size] = pictures[k];
        // The first picture is the file itself (offset 0); each further one must start
        // with its own start-of-image marker.
        const std::uint64_t start = offset == 0 ? 0 : base + offset;
        if (offset != 0) {
            const ByteReader soi = w.Get(start, 2);
            if (soi.size() < 2 || soi.u8(0) != 0xFF || soi.u8(1) != 0xD8) return 0;
        }
        end = std::max(end, start + size);
    }
    return end;
}

} // namespace

JpegEnd FindJpegEnd(ByteWindow& w, std::uint64_t limit) {
    const ByteReader soi = w.Get(0, 3);
    if (soi.size() < 3 || soi.u8(0) != 0xFF || soi.u8(1) != 0xD8) return {WalkStatus::Broken, 0};
    const auto fail = [&w](WalkStatus s) { return JpegEnd{w.Stopped() ? WalkStatus::Stopped : s, 0}; };
    std::uint64_t nextStep = kLimitStep;
    const auto overLimit = [&](std::uint64_t at) {
        for (; at >= nextStep; nextStep += kLimitStep)
            if (nextStep >= limit) return true;
        return false;
    };
    std::uint64_t pictures = 0; // ends seen so far
    std::uint64_t multiEnd = 0; // from the first picture's MP index
    std::uint64_t p = 2;
    bool inScan = false;
    for (;;) {
        if (overLimit(p)) return fail(WalkStatus::Broken);
        if (inScan) {
            // Entropy-coded data: only FF and the byte after it matter.
            const ByteReader piece = w.Get(p, kScanPiece);
            if (piece.size() < 2) return fail(WalkStatus::Short);
            const void* ff = std::memchr(piece.data(), 0xFF, piece.size() - 1);
            if (!ff) {
                p += piece.size() - 1;
                continue;
            }
            const std::uint64_t q =
                p + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(ff) - piece.data());
            const std::uint8_t n = piece.u8(q - p + 1);
            if (n == 0xFF) {
                p = q + 1; // fill byte
            } else if (!BetweenScans(n)) {
                p = q + 2; // stuffed zero, restart marker, or damage
            } else {
                inScan = false; // the end of the picture or a segment between scans
                p = q;
            }
            continue;
        }
        const ByteReader m = w.Get(p, 4);
        if (m.size() < 2) return fail(WalkStatus::Short);
        if (m.u8(0) != 0xFF) {
            // Bytes that are no marker: passed over up to the next FF, as decoders do.
            const ByteReader piece = w.Get(p, kScanPiece);
            const void* ff = std::memchr(piece.data(), 0xFF, piece.size());
            if (piece.size() == 0) return fail(WalkStatus::Short);
            p += ff ? static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(ff) - piece.data())
                    : piece.size();
            continue;
        }
        const std::uint8_t marker = m.u8(1);
        if (marker == 0xFF) {
            p += 1;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        if (marker == 0xD9) {
            const std::uint64_t end = p + 2;
            if (++pictures == 1 && multiEnd > end) return {WalkStatus::Found, multiEnd};
            // Another picture straight behind this one belongs to the same file.
            const ByteReader after = w.Get(end, 2);
            if (after.size() == 2 && after.u8(0) == 0xFF && after.u8(1) >= 0xC0) {
                p = end;
                continue;
            }
            return {WalkStatus::Found, end};
        }
        if (m.size() < 4) return fail(WalkStatus::Short);
        const std::uint16_t length = Be16(m, 2);
        if (length < 2) { // no segment: passed over
            p += 2;
            continue;
        }
        if (marker == 0xC0) {
            const ByteReader frame = w.Get(p, 9);
            if (frame.size() == 9) {
                // A baseline picture takes at most three bytes per pixel.
                const std::uint64_t pixels = std::uint64_t{Be16(frame, 5)} * Be16(frame, 7);
                limit = std::min(limit, pixels * 3);
            }
        } else if (marker == 0xE2 && pictures == 0 && multiEnd == 0) {
            multiEnd = MultiPictureEnd(w, p, length);
            if (w.Stopped()) return fail(WalkStatus::Stopped);
        } else if (marker == 0xDA) {
            inScan = true;
        }
        p += 2u + length;
    }
}

} // namespace dorvane
