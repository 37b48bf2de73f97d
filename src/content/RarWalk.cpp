/*
 * Finds where a RAR archive ends by stepping from one block header to the next. FindRarEnd picks
 * the RAR 4 or RAR 5 walker from the signature. Each walker reads a header through the ByteWindow,
 * checks its CRC, reports it to the optional RarBlocks listener, then jumps past the header plus
 * its packed data. An end-of-archive block gives the end directly. Otherwise Finish falls back to
 * the end of the last whole, CRC-good block, but only when a main header was seen and something
 * followed it. Finish reports a stopped window as Stopped.
 */
#include "content/RarWalk.h"

#include <zlib.h>

#include <string_view>

namespace dorvane {

namespace {

using namespace std::string_view_literals;
constexpr std::string_view kRar4 = "Rar!\x1A\x07\x00"sv;
constexpr std::string_view kRar5 = "Rar!\x1A\x07\x01\x00"sv;
constexpr std::string_view kPlainEndBlock = "\xC4\x3D\x7B\x00\x40\x07\x00"sv;
constexpr std::uint64_t kRar5MaxHeader = 0x200000; // 2 MiB, the format's own bound

// Block type codes. WalkRar4 ends as Broken on any type outside kMarkBlock..kEndBlock.
constexpr std::uint8_t kMarkBlock = 0x72;
constexpr std::uint8_t kMainBlock = 0x73;
constexpr std::uint8_t kFileBlock = 0x74;
constexpr std::uint8_t kNewSubBlock = 0x7A;
constexpr std::uint8_t kEndBlock = 0x7B;
// kLongBlock means the header carries a 32-bit data size at offset 7. kLargeFile adds its high 32
// bits from offset 32, for file and sub blocks only.
constexpr std::uint16_t kLongBlock = 0x8000;
constexpr std::uint16_t kLargeFile = 0x0100;
constexpr std::uint16_t kMainComment = 0x0002;   // old archive comment inside the main header
constexpr std::uint16_t kMainEncrypted = 0x0080; // headers after the main one are encrypted
constexpr std::uint16_t kFileComment = 0x0008;   // old file comment inside the file header

// CRC-32 of bytes [from, to) of the header. It returns 0xFFFFFFFF when the range is empty or
// beyond the reader.
std::uint32_t Crc(const ByteReader& r, std::uint64_t from, std::uint64_t to) {
    if (to <= from || !r.has(from, to - from)) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(crc32(0, r.data() + from, static_cast<uInt>(to - from)));
}

// RAR 1.5-2.x computed some header CRCs over the header without its comment.
bool Rar4CrcHolds(const ByteReader& h, std::uint8_t type, std::uint16_t flags, std::uint64_t size) {
    // The stored CRC is the header's first two bytes. It is compared with the low 16 bits of the
    // CRC-32 taken from byte 2 to the header's end.
    const std::uint16_t stored = h.u16(0);
    if ((Crc(h, 2, size) & 0xFFFF) == stored) return true;
    // Main headers with the comment flag also match over bytes 2..13. File headers with their flag
    // match over bytes 2 up to 32 plus the 16-bit field at offset 26; for example, a field value
    // of 10 covers bytes 2..42.
    if (type == kMainBlock && (flags & kMainComment) && (Crc(h, 2, 13) & 0xFFFF) == stored) return true;
    if (type == kFileBlock && (flags & kFileComment) &&
        (Crc(h, 2, 32 + std::uint64_t{h.u16(26)}) & 0xFFFF) == stored)
        return true;
    return false;
}

// A RAR 5 number: 7 bits a byte, low first, the top bit set on every byte but the last.
bool Vint(const ByteReader& r, std::uint64_t& at, std::uint64_t& out) {
    // For example, bytes 85 01 decode as 5 | 1<<7 = 133, and at advances by 2. It fails if the
    // bytes run out or no final byte appears within 10 bytes.
    out = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (!r.has(at, 1)) return false;
        const std::uint8_t b = r.u8(at++);
        out |= std::uint64_t{b & 0x7Fu} << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// The end of the whole block at offset (data included) once the window can deliver its
// last byte; 0 otherwise.
std::uint64_t WholeEnd(ByteWindow& w, std::uint64_t offset, std::uint64_t bytes) {
    // Rejects zero lengths and offsets that would wrap. The end counts only if the window can
    // return the block's last byte.
    if (bytes == 0 || offset + bytes < offset) return 0;
    return w.Get(offset + bytes - 1, 1).size() == 1 ? offset + bytes : 0;
}

// lastWhole and firstBlocks are end offsets. If only the main header was whole they are equal, so
// the walk's own failure status stands. For example, a main header ending at 20 and a last whole
// block ending at 500 give an end of 500.
RarEnd Finish(ByteWindow& w, RarEnd out, WalkStatus why, std::uint64_t lastWhole, std::uint64_t firstBlocks,
              bool encrypted) {
    if (w.Stopped()) {
        out.status = WalkStatus::Stopped;
        return out;
    }
    // No end block: the archive ends after its last whole block, if it has a main header
    // and any block beyond it. Encrypted headers cannot be walked, so nothing marks their end.
    if (!encrypted && firstBlocks > 0 && lastWhole > firstBlocks) {
        out.status = WalkStatus::Found;
        out.end = lastWhole;
        return out;
    }
    out.status = why;
    return out;
}

// Starts at offset 0, where the mark block is the signature itself. Each header begins with a
// 2-byte CRC, then a type byte, 16-bit flags and a 16-bit header size.
RarEnd WalkRar4(ByteWindow& w, RarBlocks* blocks) {
    RarEnd out;
    std::uint64_t lastWhole = 0;
    std::uint64_t opening = 0; // end of the main header
    bool encrypted = false;
    // Each block moves on by at least 7 bytes; the window ends the walk at the data's end.
    for (std::uint64_t at = 0;;) {
        // 11 bytes so that the 32-bit data size at offset 7 is also in reach.
        ByteReader h = w.Get(at, 11);
        if (h.size() < 7) return Finish(w, out, WalkStatus::Short, lastWhole, opening, encrypted);
        const std::uint8_t type = h.u8(2);
        const std::uint16_t flags = h.u16(3);
        const std::uint16_t size = h.u16(5);
        // A size below 7 could not move the walk forward, so it is treated as broken.
        if (type < kMarkBlock || type > kEndBlock || size < 7)
            return Finish(w, out, WalkStatus::Broken, lastWhole, opening, encrypted);
        h = w.Get(at, size);
        if (h.size() < size) return Finish(w, out, WalkStatus::Short, lastWhole, opening, encrypted);
        std::uint64_t data = 0;
        if ((flags & kLongBlock) && h.size() >= 11) data = h.u32(7);
        if ((type == kFileBlock || type == kNewSubBlock) && (flags & kLargeFile) && h.size() >= 36)
            data |= std::uint64_t{h.u32(32)} << 32;
        // The mark block at offset 0 is taken as good without a CRC check.
        const bool good = (at == 0 && type == kMarkBlock) || Rar4CrcHolds(h, type, flags, size);
        if (!good) ++out.badCrcs;
        // Keeps the highest byte at offset 24 seen in any file header.
        if (type == kFileBlock && h.size() > 24 && h.u8(24) > out.newestVersion) out.newestVersion = h.u8(24);
        if (type == kMainBlock) {
            encrypted = (flags & kMainEncrypted) != 0;
            opening = at + size;
        }
        if (blocks) blocks->Block({at, size, data, type, good});
        if (type == kEndBlock) {
            // An end block whose CRC fails is still accepted when its bytes equal kPlainEndBlock
            // exactly.
            if (!good && h.chars(0, kPlainEndBlock.size()) != kPlainEndBlock)
                return Finish(w, out, WalkStatus::Broken, lastWhole, opening, encrypted);
            out.status = WalkStatus::Found;
            // The end includes any data the end block declares.
            out.end = at + size + data;
            out.endBlock = true;
            return out;
        }
        if (good) {
            // Only blocks with a good CRC whose last byte is readable move the fallback end.
            if (const std::uint64_t end = WholeEnd(w, at, size + data)) lastWhole = end;
        }
        // An offset that would wrap to an earlier position ends the walk as Broken.
        if (at + size + data < at) return Finish(w, out, WalkStatus::Broken, lastWhole, opening, encrypted);
        at += size + data;
    }
}

// Starts right after the 8-byte signature. Each header is a 4-byte CRC-32, a vint size that counts
// the bytes after it, then type, flags and optional extra and data sizes.
RarEnd WalkRar5(ByteWindow& w, RarBlocks* blocks) {
    RarEnd out;
    out.rar5 = true;
    std::uint64_t lastWhole = 0;
    std::uint64_t opening = 0;
    bool encrypted = false;
    for (std::uint64_t at = kRar5.size();;) {
        const ByteReader head = w.Get(at, 8);
        std::uint64_t pos = 4;
        std::uint64_t size = 0;
        // At least the CRC, one size byte and one more byte are needed to go on.
        if (head.size() < 6) return Finish(w, out, WalkStatus::Short, lastWhole, opening, encrypted);
        // The size starts at byte 4, so pos > 7 rejects a size vint longer than three bytes.
        if (!Vint(head, pos, size) || pos > 7 || size == 0 || size > kRar5MaxHeader)
            return Finish(w, out, WalkStatus::Broken, lastWhole, opening, encrypted);
        // For example, a size vint in bytes 4-5 leaves pos at 6; with size 30, headerBytes is 36.
        const std::uint64_t headerBytes = pos + size;
        const ByteReader h = w.Get(at, static_cast<std::size_t>(headerBytes));
        if (h.size() < headerBytes) return Finish(w, out, WalkStatus::Short, lastWhole, opening, encrypted);
        // The CRC covers everything after the CRC field itself, the size vint included.
        const bool good = Crc(h, 4, headerBytes) == h.u32(0);
        std::uint64_t type = 0;
        std::uint64_t flags = 0;
        std::uint64_t extra = 0;
        std::uint64_t data = 0;
        // Flag bit 1 adds an extra-area size and bit 2 adds a data size. Only types 1..5 are
        // accepted.
        if (!Vint(h, pos, type) || !Vint(h, pos, flags) || ((flags & 1) && !Vint(h, pos, extra)) ||
            ((flags & 2) && !Vint(h, pos, data)) || type == 0 || type > 5)
            return Finish(w, out, WalkStatus::Broken, lastWhole, opening, encrypted);
        if (!good) ++out.badCrcs;
        if (blocks) blocks->Block({at, headerBytes, data, static_cast<std::uint8_t>(type), good});
        if (type == 5) {
            // Unlike RAR 4, an end block whose CRC fails is not accepted.
            if (!good) return Finish(w, out, WalkStatus::Broken, lastWhole, opening, encrypted);
            out.status = WalkStatus::Found;
            out.end = at + headerBytes + data;
            out.endBlock = true;
            return out;
        }
        if (type == 4) { // archive encryption: the headers after this one are ciphertext
            encrypted = true;
            return Finish(w, out, WalkStatus::Broken, lastWhole, opening, encrypted);
        }
        // The main header (type 1) sets the earliest end the fallback may use.
        if (type == 1) opening = at + headerBytes + data;
        if (good) {
            if (const std::uint64_t end = WholeEnd(w, at, headerBytes + data)) lastWhole = end;
        }
        if (at + headerBytes + data < at)
            return Finish(w, out, WalkStatus::Broken, lastWhole, opening, encrypted);
        at += headerBytes + data;
    }
}

} // namespace

// Matches either of the two signatures at the start of the data.
bool IsRarSignature(const ByteReader& first) {
    return first.chars(0, kRar4.size()) == kRar4 || first.chars(0, kRar5.size()) == kRar5;
}

// The 8-byte RAR 5 signature is tried before the 7-byte RAR 4 one.
RarEnd FindRarEnd(ByteWindow& w, RarBlocks* blocks) {
    const ByteReader sig = w.Get(0, kRar5.size());
    if (sig.chars(0, kRar5.size()) == kRar5) return WalkRar5(w, blocks);
    if (sig.chars(0, kRar4.size()) == kRar4) return WalkRar4(w, blocks);
    RarEnd out;
    // Neither signature matched: Stopped if the window was stopped, Broken otherwise.
    out.status = w.Stopped() ? WalkStatus::Stopped : WalkStatus::Broken;
    return out;
}

} // namespace dorvane
