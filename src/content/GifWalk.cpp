#include "content/GifWalk.h"

namespace dorvane {

namespace {

std::uint64_t ColourTableBytes(std::uint8_t flags) {
    return (flags & 0x80) ? 3ull << ((flags & 7) + 1) : 0;
}

} // namespace

GifEnd FindGifEnd(ByteWindow& w, std::uint64_t limit) {
    GifEnd out;
    const auto fail = [&](WalkStatus s) {
        out.status = w.Stopped() ? WalkStatus::Stopped : s;
        return out;
    };
    const ByteReader h = w.Get(0, 13);
    if (h.size() < 13) return fail(WalkStatus::Short);
    if (h.chars(0, 4) != "GIF8") return fail(WalkStatus::Broken);
    std::uint64_t p = 13 + ColourTableBytes(h.u8(10));
    // Every step moves p on by at least one byte, and p never passes limit.
    for (;;) {
        if (p > limit) return fail(WalkStatus::Broken);
        std::uint8_t kind = 0;
        if (!w.Byte(p, kind)) return fail(WalkStatus::Short);
        if (kind == 0x3B) {
            out.status = WalkStatus::Found;
            out.end = p + 1;
            return out;
        }
        if (kind == 0x21) {
            p += 2; // introducer and label
        } else if (kind == 0x2C) {
            const ByteReader d = w.Get(p, 10);
            if (d.size() < 10) return fail(WalkStatus::Short);
            p += 10 + ColourTableBytes(d.u8(9)) + 1; // descriptor, local colours, LZW code size
        } else {
            return fail(WalkStatus::Broken);
        }
        // Data sub-blocks: a length byte and that many bytes, until a length of 0.
        for (;;) {
            if (p > limit) return fail(WalkStatus::Broken);
            std::uint8_t n = 0;
            if (!w.Byte(p, n)) return fail(WalkStatus::Short);
            p += 1u + n;
            if (n == 0) break;
        }
        if (kind == 0x2C) ++out.images;
    }
}

} // namespace dorvane
