/*
 * Walks a TIFF or BigTIFF file's directories and reports every byte range they refer to through
 * TiffPieces, so a caller can check that each lies inside the file. The header gives the byte
 * order, the format and the first directory's offset. dirs serves as a work queue: next-directory
 * pointers and sub-directory tags append offsets, and the loop reads them in order. For each
 * directory it reads every entry, reports values stored elsewhere, and collects the strip, tile
 * and JPEG offset/count pairs, which EmitImageData turns into image-data pieces. The result is
 * Found once the queue is exhausted, Short when a read runs off the end, Broken on bad structure,
 * and Stopped when the window was stopped.
 */
#include "content/TiffWalk.h"

#include <algorithm>

namespace dorvane {

namespace {

// Directories beyond this many loop or are damage (each new one is compared with those
// seen, so the bound also bounds that work).
constexpr std::size_t kMaxDirectories = 4096;
// Strips or tiles of one image beyond this many are damage (a 128 MiB file of one-row
// strips of a few bytes stays well below).
constexpr std::uint64_t kMaxStrips = 1u << 22;
// Classic TIFF counts are 16 bits and never exceed this. Only BigTIFF's 64-bit counts can.
constexpr std::uint64_t kMaxEntries = 0xFFFF;

// The tags whose values the walk uses: image data locations and sub-directory pointers.
enum Tag : std::uint16_t {
    kStripOffsets = 273,
    kStripByteCounts = 279,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIfds = 330,
    kJpegStream = 513,
    kJpegStreamLength = 514,
    kExifIfd = 34665,
    kGpsIfd = 34853,
    kInteropIfd = 40965,
};

// Bytes per value of a field type. Unknown types return 0, and the walk skips entries of those
// types.
std::uint32_t TypeBytes(std::uint16_t type) {
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
    case 16: // LONG8
    case 17: // SLONG8
    case 18: // IFD8
        return 8;
    default:
        return 0;
    }
}

// One entry's values: inline in the entry or at an offset.
struct Values {
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    // Either the entry's own value field, when the values fit inline, or the offset read from that
    // field.
    std::uint64_t at = 0; // file offset of the first value
};

// Reads numbers in the file's byte order. big_ is set when the header starts with 'M'.
class Reader {
  public:
    Reader(ByteWindow& w, bool big, bool bigTiff) : w_(w), big_(big), bigTiff_(bigTiff) {}

    bool BigTiff() const { return bigTiff_; }
    std::uint32_t OffsetBytes() const { return bigTiff_ ? 8 : 4; }

    // An unsigned number of width bytes at offset; false past the end.
    bool Number(std::uint64_t offset, unsigned width, std::uint64_t& out) {
        // For example, bytes 01 02 read at width 2 give 0x0102 in big-endian order and 0x0201 in
        // little-endian order.
        const ByteReader r = w_.Get(offset, width);
        if (r.size() < width) return false;
        out = 0;
        for (unsigned i = 0; i < width; ++i)
            out = big_ ? (out << 8) | r.u8(i) : out | (std::uint64_t{r.u8(i)} << (8 * i));
        return true;
    }
    // Value index of an integer entry (SHORT, LONG, LONG8, IFD, IFD8).
    bool Value(const Values& v, std::uint64_t index, std::uint64_t& out) {
        // Only integer types qualify; others, such as RATIONAL, return false. For example, LONG
        // value 3 is read at v.at + 12.
        const std::uint32_t width = TypeBytes(v.type);
        const bool integer = v.type == 3 || v.type == 4 || v.type == 13 || v.type == 16 || v.type == 18;
        if (!integer || index >= v.count) return false;
        return Number(v.at + index * width, width, out);
    }

  private:
    ByteWindow& w_;
    bool big_;
    bool bigTiff_;
};

// Pairs an offsets tag with the tag that gives the matching lengths.
struct ImageTags {
    Values offsets;
    Values counts;
};

// Reports min(offsets, counts) pieces, so offsets with no counts tag report none. It only sets
// broken and never clears it, so one flag serves all three calls.
void EmitImageData(Reader& r, const ImageTags& t, TiffPieces& out, bool& broken) {
    if (t.offsets.count == 0) return;
    const std::uint64_t n = std::min(t.offsets.count, t.counts.count);
    if (n > kMaxStrips) {
        broken = true;
        return;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        if (!r.Value(t.offsets, i, offset) || !r.Value(t.counts, i, length)) {
            broken = true;
            return;
        }
        out.Piece({offset, length, true});
    }
}

} // namespace

// Classic TIFF ('*') and BigTIFF ('+') headers, in either byte order.
bool IsTiffSignature(const ByteReader& first) {
    const std::string_view s = first.chars(0, 4);
    using namespace std::string_view_literals;
    return s == "II*\0"sv || s == "MM\0*"sv || s == "II+\0"sv || s == "MM\0+"sv;
}

WalkStatus WalkTiff(ByteWindow& w, std::uint64_t limit, std::vector<std::uint64_t>& dirs, TiffPieces& out) {
    // A failed read is reported as Stopped when the window was stopped, so an interrupted read is
    // not mistaken for damage.
    const auto fail = [&w](WalkStatus s) { return w.Stopped() ? WalkStatus::Stopped : s; };
    const ByteReader head = w.Get(0, 16);
    if (head.size() < 8) return fail(WalkStatus::Short);
    if (!IsTiffSignature(head)) return WalkStatus::Broken;
    const bool big = head.u8(0) == 'M';
    const bool bigTiff = head.u8(big ? 3 : 2) == '+';
    Reader r(w, big, bigTiff);
    std::uint64_t first = 0;
    if (bigTiff) {
        std::uint64_t byteSize = 0;
        if (head.size() < 16) return fail(WalkStatus::Short);
        // The BigTIFF header stores an offset size that must be 8, followed by the first
        // directory's 8-byte offset.
        if (!r.Number(4, 2, byteSize) || byteSize != 8 || !r.Number(8, 8, first)) return WalkStatus::Broken;
        out.Piece({0, 16, false});
    } else {
        if (!r.Number(4, 4, first)) return fail(WalkStatus::Short);
        out.Piece({0, 8, false});
    }
    const std::uint32_t countBytes = bigTiff ? 8 : 2;
    const std::uint32_t entryBytes = bigTiff ? 20 : 12;
    const std::uint32_t inlineBytes = r.OffsetBytes();

    // dirs is storage supplied by the caller and reused between walks.
    dirs.clear();
    dirs.push_back(first);
    // dirs grows while this loop runs. Each offset is queued at most once, because sub-directories
    // are deduplicated and a repeated next pointer ends the walk.
    for (std::size_t k = 0; k < dirs.size(); ++k) {
        const std::uint64_t b = dirs[k];
        // Directories lie on word boundaries, inside the file's limit.
        if (b == 0 || (b & 1) || b > limit) return WalkStatus::Broken;
        std::uint64_t count = 0;
        if (!r.Number(b, countBytes, count)) return fail(WalkStatus::Short);
        if (count > kMaxEntries) return WalkStatus::Broken;
        const std::uint64_t entries = b + countBytes;
        // For example, classic TIFF, b = 8, 10 entries: entries start at 10, nextAt is 130, and
        // the piece {8, 126} includes the 4-byte next pointer.
        const std::uint64_t nextAt = entries + count * entryBytes;
        out.Piece({b, nextAt + inlineBytes - b, false});

        ImageTags strips;
        ImageTags tiles;
        ImageTags jpeg;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t e = entries + i * entryBytes;
            std::uint64_t tag = 0;
            Values v;
            std::uint64_t type = 0;
            if (!r.Number(e, 2, tag) || !r.Number(e + 2, 2, type) ||
                !r.Number(e + 4, bigTiff ? 8 : 4, v.count))
                return fail(WalkStatus::Short);
            v.type = static_cast<std::uint16_t>(type);
            const std::uint32_t width = TypeBytes(v.type);
            if (width == 0 || v.count == 0) continue; // unknown types are passed over
            const std::uint64_t valueField = e + 4 + (bigTiff ? 8 : 4);
            // Guards count * width against overflow. For offset tags this is damage; other tags
            // are skipped.
            if (v.count > limit / width) {
                if (tag == kStripOffsets || tag == kTileOffsets) return WalkStatus::Broken;
                continue; // a value no file within the limit holds: ignored, as before
            }
            const std::uint64_t bytes = v.count * width;
            // For example, in classic TIFF two SHORTs (4 bytes) fit in the entry, while three (6
            // bytes) are stored at an offset.
            if (bytes <= inlineBytes) {
                v.at = valueField;
            } else {
                if (!r.Number(valueField, inlineBytes, v.at)) return fail(WalkStatus::Short);
                out.Piece({v.at, bytes, false});
            }
            // When a tag repeats, the later entry replaces the earlier one.
            switch (tag) {
            case kStripOffsets:
                strips.offsets = v;
                break;
            case kStripByteCounts:
                strips.counts = v;
                break;
            case kTileOffsets:
                tiles.offsets = v;
                break;
            case kTileByteCounts:
                tiles.counts = v;
                break;
            case kJpegStream:
                jpeg.offsets = v;
                break;
            case kJpegStreamLength:
                jpeg.counts = v;
                break;
            case kSubIfds:
            case kExifIfd:
            case kGpsIfd:
            case kInteropIfd:
                // Sub-directories already queued are skipped. Once kMaxDirectories is reached,
                // further ones are dropped without error.
                for (std::uint64_t j = 0; j < v.count && dirs.size() < kMaxDirectories; ++j) {
                    std::uint64_t sub = 0;
                    // A non-integer type or an unreadable value stops reading this entry's
                    // offsets.
                    if (!r.Value(v, j, sub)) break;
                    if (std::find(dirs.begin(), dirs.end(), sub) == dirs.end()) dirs.push_back(sub);
                }
                break;
            default:
                break;
            }
        }
        bool broken = false;
        EmitImageData(r, strips, out, broken);
        EmitImageData(r, tiles, out, broken);
        EmitImageData(r, jpeg, out, broken);
        if (broken) return fail(WalkStatus::Broken);

        std::uint64_t next = 0;
        if (!r.Number(nextAt, inlineBytes, next)) return fail(WalkStatus::Short);
        if (next != 0) {
            // A next pointer to any directory already queued counts as a loop, unlike duplicate
            // sub-directory offsets, which are just skipped.
            if (std::find(dirs.begin(), dirs.end(), next) != dirs.end()) return WalkStatus::Broken; // a loop
            if (dirs.size() >= kMaxDirectories) return WalkStatus::Broken;
            dirs.push_back(next);
        }
    }
    return WalkStatus::Found;
}

} // namespace dorvane
