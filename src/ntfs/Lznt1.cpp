/*
 * Decompresses LZNT1 data. Lznt1Decompress walks the chunk headers: it copies stored chunks
 * straight into dst and hands each compressed body to ExpandChunk, which writes into dst at the
 * current output position. Back-references reach only within the current chunk, so each chunk
 * expands on its own. Every write is clamped to the room left in dst, and a malformed token or a
 * truncated chunk ends the whole call with nullopt.
 */
#include "ntfs/Lznt1.h"

#include <algorithm>
#include <cstring>

#include "base/ByteReader.h"

namespace dorvane {

namespace {

constexpr std::size_t kChunkBytes = 4096;
constexpr std::uint16_t kCompressedFlag = 0x8000;
constexpr std::uint16_t kSizeMask = 0x0FFF;

// Expands one compressed chunk body into out (at most kChunkBytes); bytes produced or
// nullopt on a bad back-reference.
std::optional<std::size_t> ExpandChunk(const ByteReader& in, std::uint8_t* out, std::size_t room) {
    std::size_t ip = 0;
    std::size_t op = 0;
    const std::size_t limit = std::min(room, kChunkBytes);
    while (ip < in.size() && op < limit) {
        // Each flag byte governs the next eight items, low bit first: a clear bit stands for one
        // literal byte, and a set bit for a two-byte back-reference token.
        const std::uint8_t flags = in.u8(ip++);
        for (int bit = 0; bit < 8 && ip < in.size() && op < limit; ++bit) {
            if (!(flags & (1u << bit))) {
                out[op++] = in.u8(ip++);
                continue;
            }
            if (!in.has(ip, 2)) return std::nullopt;
            const std::uint16_t token = in.u16(ip);
            ip += 2;
            // A token with no output yet in the chunk has nothing to point at.
            if (op == 0) return std::nullopt;
            // The displacement takes as many bits as the position needs, at least 4.
            unsigned lengthBits = 12;
            // Example: at op 1 (p 0) the loop never runs, leaving 12 length bits and 4
            // displacement bits. At op 17 (p 16) it runs once, giving 11 and 5.
            for (std::size_t p = op - 1; p >= 0x10; p >>= 1)
                --lengthBits;
            const std::size_t length = (token & ((1u << lengthBits) - 1)) + 3;
            const std::size_t back = (token >> lengthBits) + 1;
            // Token 0x0002 at op 1 gives length 5 and back 1, so the last byte is repeated five
            // times. A displacement reaching before the chunk's first byte is rejected.
            if (back > op) return std::nullopt;
            const std::size_t n = std::min(length, limit - op);
            for (std::size_t k = 0; k < n; ++k, ++op)
                out[op] = out[op - back]; // may overlap itself
        }
    }
    return op;
}

} // namespace

std::optional<std::size_t> Lznt1Decompress(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
    const ByteReader in(src);
    std::size_t ip = 0;
    std::size_t op = 0;
    while (in.has(ip, 2) && op < dst.size()) {
        const std::uint16_t header = in.u16(ip);
        if (header == 0) break;
        // The low 12 bits hold the body length minus one, so 0x0FFF means a 4,096-byte body
        // following the 2-byte header.
        const std::size_t body = (header & kSizeMask) + 1u;
        if (!in.has(ip + 2, body)) return std::nullopt;
        const ByteReader chunk = in.sub(ip + 2, body);
        ip += 2 + body;
        std::size_t produced = 0;
        if (header & kCompressedFlag) {
            auto n = ExpandChunk(chunk, dst.data() + op, dst.size() - op);
            if (!n) return std::nullopt;
            produced = *n;
        } else {
            // A stored chunk yields its body as is, capped at one chunk and at the space left.
            produced = std::min({body, kChunkBytes, dst.size() - op});
            std::memcpy(dst.data() + op, chunk.data(), produced);
        }
        const std::size_t start = op;
        op += produced;
        // Pad a short chunk only when more chunks follow.
        if (produced < kChunkBytes && in.has(ip, 2) && in.u16(ip) != 0) {
            // The zero fill reaches to the end of this chunk's 4,096-byte slot, clamped to dst, so
            // the next chunk starts at its logical offset.
            const std::size_t full = std::min(start + kChunkBytes, dst.size());
            std::memset(dst.data() + op, 0, full - op);
            op = full;
        }
    }
    return op;
}

} // namespace dorvane
