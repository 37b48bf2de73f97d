// ZIP, and the Office Open XML and OpenDocument packages built on it: every entry the
// central directory lists is found at its local header and unpacked (stored or
// deflated), and its size and CRC-32 must be those the directory records.

#include <zlib.h>

#include <algorithm>
#include <string>

#include "base/MessageIds.h"
#include "content/CheckKit.h"

namespace dorvane::check {

namespace {

using namespace std::string_view_literals;
// ZIP record signatures; each is compared with the first four bytes read at the place the
// structure points to.
constexpr std::string_view kEndRecord = "PK\x05\x06"sv;
constexpr std::string_view kEnd64Locator = "PK\x06\x07"sv;
constexpr std::string_view kEnd64Record = "PK\x06\x06"sv;
constexpr std::string_view kCentralEntry = "PK\x01\x02"sv;
constexpr std::string_view kLocalEntry = "PK\x03\x04"sv;
// The end record's fixed part. Its comment, at most kMaxComment bytes, follows it, so the record
// starts no more than 22 + 65535 bytes before the end.
constexpr std::uint64_t kEndRecordBytes = 22;
constexpr std::uint64_t kMaxComment = 0xFFFF;
// A directory claiming more entries than this is reported as damaged instead of being walked.
constexpr std::uint64_t kMaxEntries = 1u << 20;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kEncrypted = 1;

// Filled by FindDirectory; the gap between offset and at becomes CheckZip's shift.
struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0; // as recorded
    std::uint64_t at = 0;     // where it lies in these bytes
};

// One central entry, reused for each. Sizes and the local-header offset start as the 32-bit fields
// and may be widened by ApplyZip64.
struct Entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t packed = 0;
    std::uint64_t size = 0;
    std::uint64_t local = 0;
};

// Outcome of unpacking one entry: only Whole is counted, NotCheckable is skipped, and Stopped
// abandons the check.
enum class Verdict { Whole, BadCrc, CutShort, Unreadable, NotCheckable, Stopped };

// The last end record whose comment reaches the end of the bytes (or, failing that,
// the last one at all), and the ZIP64 record it leads to.
bool FindDirectory(Input& in, ByteWindow& w, Directory& d) {
    // Only the last 22 + 65535 bytes can hold the end record: for a 100000-byte file the search
    // starts at 34443, and for a smaller file at 0.
    const std::uint64_t from =
        in.size > kEndRecordBytes + kMaxComment ? in.size - kEndRecordBytes - kMaxComment : 0;
    const ByteReader tail = w.Get(from, static_cast<std::size_t>(in.size - from));
    if (tail.size() < kEndRecordBytes) return false;
    std::uint64_t best = tail.size(); // none
    // Scans backwards from the last place a whole record fits. The first signature met is kept as
    // the fallback. The scan stops early at a record whose comment length (offset 20) makes it end
    // at the last byte, e.g. a record at 70 with comment 8 in a 100-byte tail.
    for (std::uint64_t i = tail.size() - kEndRecordBytes + 1; i-- > 0;) {
        if (tail.chars(i, 4) != kEndRecord) continue;
        if (best == tail.size()) best = i;
        if (i + kEndRecordBytes + tail.u16(i + 20) == tail.size()) {
            best = i;
            break;
        }
    }
    if (best == tail.size()) return false;
    const ByteReader e = tail.sub(best, kEndRecordBytes);
    const std::uint64_t endAt = from + best;
    // Any of these three at its all-ones maximum means the real value is held in the ZIP64 record.
    d.entries = e.u16(10);
    d.size = e.u32(12);
    d.offset = e.u32(16);
    if (d.entries == 0xFFFF || d.size == 0xFFFFFFFF || d.offset == 0xFFFFFFFF) {
        // The ZIP64 locator takes the 20 bytes just before the end record; its field at offset 8
        // gives the ZIP64 record's place.
        if (endAt < 20) return false;
        const ByteReader loc = w.Get(endAt - 20, 20);
        if (loc.chars(0, 4) != kEnd64Locator) return false;
        const std::uint64_t rec = loc.u64(8);
        const ByteReader r = w.Get(rec, 56);
        // The record's recorded place may be shifted like the directory; only trust it here.
        if (r.size() < 56 || r.chars(0, 4) != kEnd64Record) return false;
        d.entries = r.u64(32);
        d.size = r.u64(40);
        d.offset = r.u64(48);
        // The directory is taken to end where the ZIP64 record begins.
        if (d.size > rec) return false;
        d.at = rec - d.size;
        return true;
    }
    // The classic directory is likewise taken to end right at the end record.
    if (d.size > endAt) return false;
    d.at = endAt - d.size; // data before the archive (a self-extractor) shifts every offset
    return true;
}

// Replaces the 0xFFFFFFFF fields of an entry from its ZIP64 extra field.
void ApplyZip64(const ByteReader& extra, Entry& e, bool sizeFull, bool packedFull, bool localFull) {
    // Walks the extra field's id/length blocks. Block 0x0001 holds only the fields whose 32-bit
    // value was full, in the order size, packed, local, and each is read only if 8 bytes remain in
    // the block. Other blocks are skipped by 4 plus their length.
    for (std::uint64_t p = 0; p + 4 <= extra.size();) {
        const std::uint16_t id = extra.u16(p);
        const std::uint16_t len = extra.u16(p + 2);
        if (id == 0x0001) {
            std::uint64_t q = p + 4;
            const std::uint64_t end = q + len;
            if (sizeFull && q + 8 <= end) e.size = extra.u64(q), q += 8;
            if (packedFull && q + 8 <= end) e.packed = extra.u64(q), q += 8;
            if (localFull && q + 8 <= end) e.local = extra.u64(q);
            return;
        }
        p += 4u + len;
    }
}

Verdict Stored(Input& in, const Entry& e, std::uint64_t data) {
    if (e.packed != e.size) return Verdict::Unreadable;
    std::uint32_t crc = 0;
    // When CrcOf fails, in.Stopped tells an interrupted read from data that ran out.
    if (!CrcOf(in, data, e.packed, crc)) return in.Stopped(data) ? Verdict::Stopped : Verdict::CutShort;
    return crc == e.crc ? Verdict::Whole : Verdict::BadCrc;
}

Verdict Deflated(Input& in, const Entry& e, std::uint64_t data) {
    z_stream z{};
    // Negative window bits make zlib take raw deflate data with no zlib header, as ZIP stores it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Verdict::NotCheckable;
    std::vector<std::uint8_t>& inBuf = in.buffers.input;
    std::vector<std::uint8_t>& outBuf = in.buffers.output;
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t produced = 0;
    std::uint64_t left = e.packed;
    std::uint64_t at = data;
    Verdict v = Verdict::Unreadable;
    // Only stream end finishes the loop; every other exit is a break with v saying why, which
    // stays Unreadable for a zlib error.
    for (int rc = Z_OK; rc != Z_STREAM_END;) {
        if (z.avail_in == 0) {
            if (in.Stopped(at)) {
                v = Verdict::Stopped;
                break;
            }
            // Never reads past the entry's packed bytes; once left reaches 0 nothing is read, got
            // is 0, and the entry is CutShort.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, inBuf.size()));
            const std::size_t got = n ? in.source.ReadAt(at, std::span(inBuf).first(n)) : 0;
            if (got == 0) { // the packed data ends before the stream does
                v = Verdict::CutShort;
                break;
            }
            at += got;
            left -= got;
            z.next_in = inBuf.data();
            z.avail_in = static_cast<uInt>(got);
        }
        z.next_out = outBuf.data();
        z.avail_out = static_cast<uInt>(outBuf.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
        const std::size_t n = outBuf.size() - z.avail_out;
        produced += n;
        // Output beyond the recorded size already proves a mismatch, so inflation stops early.
        if (produced > e.size) {
            v = Verdict::BadCrc;
            break;
        }
        crc = crc32(crc, outBuf.data(), static_cast<uInt>(n));
        // zlib made no progress with input still waiting, so the stream cannot go on.
        if (rc == Z_BUF_ERROR && n == 0 && z.avail_in != 0) break;
        // At stream end both count and CRC must match: 100 bytes produced against a recorded 120
        // gives BadCrc.
        if (rc == Z_STREAM_END) v = produced == e.size && crc == e.crc ? Verdict::Whole : Verdict::BadCrc;
    }
    inflateEnd(&z);
    return v;
}

} // namespace

CheckResult CheckZip(Input& in) {
    ByteWindow w(in.source, in.buffers.window, 0x10000, in.guard);
    Directory d;
    if (!FindDirectory(in, w, d)) return CheckResult::Damaged(msg::ZipDirectoryDamaged, {}, 0);
    if (d.entries > kMaxEntries || d.at + d.size > in.size)
        return CheckResult::Damaged(msg::ZipDirectoryDamaged, {}, 0);
    // Bytes placed before the archive move everything. A directory recorded at 5000 but found at
    // 6000 gives shift 1000, added to each local offset. A recorded offset past the found place
    // gives 0.
    const std::uint64_t shift = d.at - std::min(d.at, d.offset);
    bool uncheckable = false;
    std::uint64_t whole = 0;
    Entry e;
    std::uint64_t p = d.at;
    for (std::uint64_t i = 0; i < d.entries; ++i) {
        ByteReader c = w.Get(p, 46);
        if (c.size() < 46 || c.chars(0, 4) != kCentralEntry)
            return CheckResult::Damaged(msg::ZipDirectoryDamaged, {}, Percent(whole, d.entries));
        const std::uint64_t nameLen = c.u16(28);
        const std::uint64_t extraLen = c.u16(30);
        // The 46 fixed bytes plus the name, extra-field and comment lengths (offsets 28, 30, 32);
        // p advances by this total.
        const std::uint64_t entryBytes = 46 + nameLen + extraLen + c.u16(32);
        c = w.Get(p, static_cast<std::size_t>(entryBytes));
        if (c.size() < entryBytes)
            return CheckResult::Damaged(msg::ZipDirectoryDamaged, {}, Percent(whole, d.entries));
        e.flags = c.u16(8);
        e.method = c.u16(10);
        e.crc = c.u32(16);
        e.packed = c.u32(20);
        e.size = c.u32(24);
        e.local = c.u32(42);
        e.name.assign(c.chars(46, nameLen));
        ApplyZip64(c.sub(46 + nameLen, extraLen), e, e.size == 0xFFFFFFFF, e.packed == 0xFFFFFFFF,
                   e.local == 0xFFFFFFFF);
        p += entryBytes;

        const ByteReader local = w.Get(shift + e.local, 30);
        if (local.size() < 30 || local.chars(0, 4) != kLocalEntry)
            return CheckResult::Damaged(msg::EntryCutShort, e.name, Percent(whole, d.entries));
        // The local header's own name and extra lengths, which may differ from the central
        // entry's, decide where the data starts.
        const std::uint64_t data = shift + e.local + 30 + local.u16(26) + local.u16(28);
        // Written as a subtraction so that data plus packed cannot overflow.
        if (data > in.size || e.packed > in.size - data)
            return CheckResult::Damaged(msg::EntryCutShort, e.name, Percent(whole, d.entries));
        Verdict v = Verdict::NotCheckable;
        // Encrypted entries are not unpacked, and methods other than stored and deflated also stay
        // NotCheckable.
        if (e.flags & kEncrypted)
            v = Verdict::NotCheckable;
        else if (e.method == kStored)
            v = Stored(in, e, data);
        else if (e.method == kDeflated)
            v = Deflated(in, e, data);
        // A stop gives the empty result at once, leaving the remaining entries unchecked.
        if (v == Verdict::Stopped) return {};
        if (v == Verdict::NotCheckable) {
            uncheckable = true;
            continue;
        }
        if (v != Verdict::Whole) {
            // Any other verdict ends the check at this entry, naming it and passing whole and the
            // entry count to Percent.
            const int message = v == Verdict::BadCrc     ? msg::EntryCrcMismatch
                                : v == Verdict::CutShort ? msg::EntryCutShort
                                                         : msg::EntryUnreadable;
            return CheckResult::Damaged(message, e.name, Percent(whole, d.entries));
        }
        ++whole;
    }
    // Entries packed by other methods, or encrypted, cannot be vouched for.
    if (uncheckable) return {};
    // Reached only with uncheckable false, so every listed entry was unpacked and matched.
    return CheckResult::Verified();
}

} // namespace dorvane::check
