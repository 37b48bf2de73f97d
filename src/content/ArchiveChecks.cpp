// 7z and RAR: the CRCs each archive keeps of its own structure. 7z: the start header and
// the header it points to. RAR: every block header, and the data of each file stored
// without packing; an archive that should end with an end-of-archive block must have one.

#include <zlib.h>

#include <algorithm>
#include <string>

#include "base/MessageIds.h"
#include "content/CheckKit.h"
#include "content/RarWalk.h"

namespace dorvane::check {

namespace {

constexpr std::uint64_t kSevenZipStart = 32;
constexpr std::uint8_t kSevenZipHeader = 0x01;
constexpr std::uint8_t kSevenZipEncodedHeader = 0x17;

// RAR 2.9 and later always end an archive with an end block.
constexpr std::uint8_t kVersionWithEndBlock = 29;
constexpr std::uint8_t kRar4File = 0x74;
constexpr std::uint8_t kRar4Stored = 0x30;
constexpr std::uint16_t kRar4Split = 0x0003; // continued from or in the next volume
constexpr std::uint16_t kRar4Encrypted = 0x0004;
constexpr std::uint64_t kRar5File = 2;

bool Vint(const ByteReader& r, std::uint64_t& at, std::uint64_t& out) {
    out = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (!r.has(at, 1)) return false;
        const std::uint8_t b = r.u8(at++);
        out |= std::uint64_t{b & 0x7Fu} << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// A file stored without packing, whose data CRC can be checked: where its data lies.
struct StoredFile {
    std::uint64_t data = 0;
    std::uint64_t length = 0;
    std::uint32_t crc = 0;
    std::string name;
};

// The stored file a RAR 4 file header describes, if it is one.
bool Rar4Stored(const ByteReader& h, const RarBlock& b, StoredFile& out) {
    if (h.size() < 32) return false;
    const std::uint16_t flags = h.u16(3);
    if ((flags & (kRar4Split | kRar4Encrypted)) || h.u8(25) != kRar4Stored) return false;
    out = {b.offset + b.headerBytes, b.dataBytes, h.u32(16), {}};
    // A name with a Unicode form keeps its plain form first, up to a zero byte.
    const std::string_view name = h.chars(32, h.u16(26));
    out.name.assign(name.substr(0, name.find('\0')));
    return true;
}

// The stored file a RAR 5 file header describes, if it is one.
bool Rar5Stored(const ByteReader& h, const RarBlock& b, StoredFile& out) {
    std::uint64_t at = 4;
    std::uint64_t size = 0, type = 0, flags = 0, extra = 0, data = 0;
    if (!Vint(h, at, size) || !Vint(h, at, type) || !Vint(h, at, flags)) return false;
    if ((flags & 1) && !Vint(h, at, extra)) return false;
    if ((flags & 2) && !Vint(h, at, data)) return false;
    if (flags & 0x18) return false; // split between volumes
    std::uint64_t fileFlags = 0, unpacked = 0, attributes = 0, compression = 0;
    if (!Vint(h, at, fileFlags) || !Vint(h, at, unpacked) || !Vint(h, at, attributes)) return false;
    if (fileFlags & 0x0002) at += 4;                          // modification time
    if (!(fileFlags & 0x0004) || !h.has(at, 4)) return false; // no data CRC
    const std::uint32_t crc = h.u32(at);
    at += 4;
    std::uint64_t hostOs = 0, nameLength = 0;
    if (!Vint(h, at, compression) || ((compression >> 7) & 7) != 0 || (fileFlags & 1)) return false;
    if (!Vint(h, at, hostOs) || !Vint(h, at, nameLength)) return false;
    const std::string_view name =
        h.chars(at, static_cast<std::size_t>(std::min<std::uint64_t>(nameLength, h.size())));
    // An encryption record among the extra fields means the CRC is of other bytes.
    if (extra > 0 && extra <= h.size()) {
        for (std::uint64_t p = h.size() - extra; p < h.size();) {
            std::uint64_t recSize = 0, recType = 0;
            if (!Vint(h, p, recSize)) break;
            const std::uint64_t recStart = p; // the size counts from here
            if (recSize == 0 || !Vint(h, p, recType)) break;
            if (recType == 1) return false;
            p = recStart + recSize;
        }
    }
    if (unpacked != b.dataBytes) return false;
    out = {b.offset + b.headerBytes, b.dataBytes, crc, std::string(name)};
    return true;
}

class StoredFiles final : public RarBlocks {
  public:
    StoredFiles(Input& in, std::span<std::uint8_t> scratch, bool rar5)
        : in_(in), scratch_(scratch), rar5_(rar5) {}
    void Block(const RarBlock& b) override {
        if (!b.crcGood) {
            if (firstBadHeader_ == kNone) firstBadHeader_ = b.offset;
            return;
        }
        if (stopped_ || badFile_ || b.type != (rar5_ ? kRar5File : kRar4File)) return;
        // The walk's window moves on; the header is read again through a window of our own.
        ByteWindow w(in_.source, scratch_, 0, nullptr);
        const ByteReader h = w.Get(b.offset, static_cast<std::size_t>(b.headerBytes));
        StoredFile f;
        if (!(rar5_ ? Rar5Stored(h, b, f) : Rar4Stored(h, b, f))) return;
        std::uint32_t crc = 0;
        if (!CrcOf(in_, f.data, f.length, crc)) {
            stopped_ = in_.Stopped(f.data);
            if (!stopped_) cutFile_ = true;
            return;
        }
        if (crc != f.crc) {
            badFile_ = true;
            badFileName_ = std::move(f.name);
            badFileAt_ = b.offset;
        }
    }

    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    std::uint64_t firstBadHeader_ = kNone;
    bool badFile_ = false;
    std::uint64_t badFileAt_ = 0;
    std::string badFileName_;
    bool cutFile_ = false;
    bool stopped_ = false;

  private:
    Input& in_;
    std::span<std::uint8_t> scratch_;
    bool rar5_;
};

} // namespace

CheckResult CheckSevenZip(Input& in) {
    ByteWindow w(in.source, in.buffers.window, 0x1000, in.guard);
    const ByteReader h = w.Get(0, kSevenZipStart);
    if (h.size() < kSevenZipStart || h.chars(0, 6) != std::string_view("7z\xBC\xAF\x27\x1C", 6))
        return CheckResult::Damaged(msg::SignatureMissing, "7z", 0);
    if (crc32(0, h.data() + 12, 20) != h.u32(8))
        return CheckResult::Damaged(msg::SevenZipStartHeaderCrc, {}, 0);
    const std::uint64_t offset = h.u64(12);
    const std::uint64_t size = h.u64(20);
    const std::uint32_t expected = h.u32(28);
    if (offset > in.size || size > in.size - offset || kSevenZipStart > in.size - offset - size)
        return CheckResult::Damaged(msg::SevenZipHeaderMissing, {},
                                    Percent(in.size, offset + size + kSevenZipStart));
    if (size == 0) return CheckResult::Verified(); // an empty archive
    std::uint32_t crc = 0;
    if (!CrcOf(in, kSevenZipStart + offset, size, crc)) return {};
    if (crc != expected) return CheckResult::Damaged(msg::SevenZipHeaderCrc, {}, 50);
    const ByteReader first = w.Get(kSevenZipStart + offset, 1);
    if (first.u8(0) != kSevenZipHeader && first.u8(0) != kSevenZipEncodedHeader)
        return CheckResult::Damaged(msg::SevenZipHeaderCrc, {}, 50);
    return CheckResult::Verified();
}

CheckResult CheckRar(Input& in) {
    // The walk reads through the shared window's first half, the stored files' headers
    // through its second: both at once.
    std::vector<std::uint8_t>& scratch = in.buffers.window;
    const std::size_t half = scratch.size() / 2;
    ByteWindow w(in.source, std::span(scratch).first(half), 0x10000, in.guard);
    const ByteReader sig = w.Get(0, 8);
    if (!IsRarSignature(sig)) return CheckResult::Damaged(msg::SignatureMissing, "RAR", 0);
    const bool rar5 = sig.u8(6) == 0x01;
    StoredFiles files(in, std::span(scratch).subspan(half), rar5);
    const RarEnd end = FindRarEnd(w, &files);
    if (end.status == WalkStatus::Stopped || files.stopped_) return {};
    if (files.firstBadHeader_ != StoredFiles::kNone)
        return CheckResult::Damaged(msg::RarHeaderCrc, std::to_string(files.firstBadHeader_),
                                    Percent(files.firstBadHeader_, in.size));
    if (files.badFile_)
        return CheckResult::Damaged(msg::EntryCrcMismatch, files.badFileName_,
                                    Percent(files.badFileAt_, in.size));
    const bool wantsEnd = rar5 || end.newestVersion >= kVersionWithEndBlock;
    if (end.status != WalkStatus::Found || files.cutFile_ || end.end > in.size || (wantsEnd && !end.endBlock))
        return CheckResult::Damaged(msg::RarEndMissing, {}, Percent(end.end, in.size));
    return CheckResult::Verified();
}

} // namespace dorvane::check
