/*
 * Maps carved type ids and file-name extensions to a content kind, turns a check result into texts
 * and a rating, and dispatches a file to its format's check. ContentChecker allocates its window,
 * input and output buffers once and hands them to each check through check::Input, together with a
 * Bounded view that stops reads at the file's size. CrcOf and Percent are the shared helpers the
 * format checks call.
 */
#include "content/ContentCheck.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <new>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "content/CheckKit.h"

namespace dorvane {

namespace {

// CheckRar splits this window into two halves, so each half must still hold a whole header.
constexpr std::size_t kWindowBytes = 0x420000; // two RAR 5 headers (2 MiB each) and a little
constexpr std::size_t kInputBytes = 0x40000;
constexpr std::size_t kOutputBytes = 0x40000;

struct KindByExtension {
    std::string_view extension; // upper case
    ContentKind kind;
};

// Searched one entry at a time by KindOfName; keys must be upper case and at most four characters,
// or they never match.
constexpr std::array<KindByExtension, 23> kByExtension{{
    {"JPG", ContentKind::Jpeg},    {"JPEG", ContentKind::Jpeg}, {"JPE", ContentKind::Jpeg},
    {"JFIF", ContentKind::Jpeg},   {"MPO", ContentKind::Jpeg},  {"PNG", ContentKind::Png},
    {"GIF", ContentKind::Gif},     {"BMP", ContentKind::Bmp},   {"TIF", ContentKind::Tiff},
    {"TIFF", ContentKind::Tiff},   {"ZIP", ContentKind::Zip},   {"ZIPX", ContentKind::Zip},
    {"DOCX", ContentKind::Zip},    {"XLSX", ContentKind::Zip},  {"PPTX", ContentKind::Zip},
    {"ODT", ContentKind::Zip},     {"ODS", ContentKind::Zip},   {"ODP", ContentKind::Zip},
    {"JAR", ContentKind::Zip},     {"EPUB", ContentKind::Zip},  {"RAR", ContentKind::Rar},
    {"7Z", ContentKind::SevenZip}, {"PDF", ContentKind::Pdf},
}};

} // namespace

// This type is defined only here, so the header need not show the vectors; the checks see it
// through check::Input as check::Buffers.
struct ContentChecker::Buffers : check::Buffers {};

ContentKind KindOfCarvedType(std::int32_t typeId) {
    switch (typeId) {
    case 1:
        return ContentKind::Jpeg;
    case 2:
        return ContentKind::Bmp;
    case 3:
        return ContentKind::Png;
    case 4:
        return ContentKind::Gif;
    case 5:
        return ContentKind::Tiff;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return ContentKind::Zip;
    case 17:
        return ContentKind::Rar;
    case 18:
        return ContentKind::SevenZip;
    case 19:
        return ContentKind::Pdf;
    default:
        return ContentKind::None; // compound files (DOC, XLS, PPT) and ARJ: no check yet
    }
}

ContentKind KindOfName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // Extensions of more than four characters give None, which keeps the copy inside the four-byte
    // array: "photo.jpeg" becomes "JPEG" and gives Jpeg. A name that ends in a dot has an empty
    // key, which matches no entry.
    if (dot == std::string_view::npos || name.size() - dot - 1 > 4) return ContentKind::None;
    std::array<char, 4> upper{};
    const std::string_view ext = name.substr(dot + 1);
    for (std::size_t i = 0; i < ext.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(ext[i])));
    const std::string_view key(upper.data(), ext.size());
    for (const KindByExtension& k : kByExtension)
        if (k.extension == key) return k.kind;
    return ContentKind::None;
}

std::string DamageText(const CheckResult& result, const Texts& texts) {
    std::string text;
    if (result.state != ContentState::Damaged) return text;
    // Pieces are joined with no separator, so each argument carries its own spacing.
    for (const DamagePiece& p : result.damage)
        text += texts.Msg(p.message, p.arg);
    return text;
}

int DamagedCondition(const CheckResult& result) {
    // An unknown share (-1) rates 30; a known one is clamped, so 0 becomes 1 and 100 becomes 99.
    if (result.percent < 0) return 30;
    return std::clamp(result.percent, 1, 99);
}

const char* ContentStateName(ContentState state) {
    switch (state) {
    case ContentState::Verified:
        return "verified";
    case ContentState::Damaged:
        return "damaged";
    case ContentState::Unchecked:
        break;
    }
    return "unchecked";
}

std::string ContentStateText(ContentState state, const Texts& texts) {
    switch (state) {
    case ContentState::Verified:
        return texts.Msg(msg::ContentVerified);
    case ContentState::Damaged:
        return texts.Msg(msg::ContentDamaged);
    case ContentState::Unchecked:
        break;
    }
    return texts.Msg(msg::ContentUnchecked);
}

ContentChecker::ContentChecker() : buffers_(new Buffers) {
    buffers_->window.resize(kWindowBytes);
    buffers_->input.resize(kInputBytes);
    buffers_->output.resize(kOutputBytes);
}

// Copying is deleted, so this is the only delete of the buffers.
ContentChecker::~ContentChecker() {
    delete buffers_;
}

CheckResult ContentChecker::Check(ContentKind kind, ContentSource& source, std::uint64_t size,
                                  WalkGuard* guard) {
    // A default result is Unchecked, both for kinds without a check and for files over the size
    // limit.
    if (kind == ContentKind::None || size > kMaxCheckedBytes) return {};
    // Reads are capped at size, so a source that delivers bytes past the file cannot lead a check
    // beyond it.
    check::Bounded bounded(source, size);
    check::Input in{bounded, size, *buffers_, guard};
    CheckResult r;
    try {
        switch (kind) {
        case ContentKind::Jpeg:
            r = check::CheckJpeg(in);
            break;
        case ContentKind::Png:
            r = check::CheckPng(in);
            break;
        case ContentKind::Gif:
            r = check::CheckGif(in);
            break;
        case ContentKind::Bmp:
            r = check::CheckBmp(in);
            break;
        case ContentKind::Tiff:
            r = check::CheckTiff(in);
            break;
        case ContentKind::Zip:
            r = check::CheckZip(in);
            break;
        case ContentKind::Rar:
            r = check::CheckRar(in);
            break;
        case ContentKind::SevenZip:
            r = check::CheckSevenZip(in);
            break;
        case ContentKind::Pdf:
            r = check::CheckPdf(in);
            break;
        case ContentKind::None:
            break;
        }
    } catch (const std::bad_alloc&) {
        return {}; // a file too large to check here is not damaged for that
    }
    // A check its guard stopped has not seen the whole file.
    if (guard && guard->GiveUp(size)) return {};
    return r;
}

namespace check {

std::size_t Bounded::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    // Example: with size_ at 100, a read at offset 90 into 64 bytes asks the source for 10.
    if (offset >= size_) return 0;
    return source_.ReadAt(
        offset, out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset))));
}

ByteReader Bounded::View(std::uint64_t offset, std::size_t count) {
    // An offset equal to size_ still gets a zero-length view from the source; only offsets past it
    // give an empty reader.
    if (offset > size_) return {};
    const ByteReader v =
        source_.View(offset, static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset)));
    return v;
}

// Each chunk is at most the input buffer's size. It is taken in place through View when the source
// holds its bytes, and otherwise copied into the buffer with ReadAt. crc is written only when
// every chunk arrives whole.
bool CrcOf(Input& in, std::uint64_t offset, std::uint64_t length, std::uint32_t& crc) {
    uLong c = crc32(0, nullptr, 0);
    std::vector<std::uint8_t>& buf = in.buffers.input;
    while (length > 0) {
        // The guard is asked before each chunk, so a long CRC can be stopped part way.
        if (in.Stopped(offset)) return false;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, buf.size()));
        const ByteReader view = in.source.View(offset, n);
        const std::uint8_t* data = view.data();
        std::size_t got = view.size();
        if (!data) {
            got = in.source.ReadAt(offset, std::span(buf).first(n));
            data = buf.data();
        }
        // A short chunk means the bytes ended before the range did.
        if (got < n) return false;
        c = crc32(c, data, static_cast<uInt>(n));
        offset += n;
        length -= n;
    }
    crc = static_cast<std::uint32_t>(c);
    return true;
}

int Percent(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return 0;
    // The part is capped at the whole and the division truncates: 300 of 1000 gives 30, 999 of
    // 1000 gives 99, 1500 of 1000 gives 100.
    return static_cast<int>(std::min<std::uint64_t>(part, whole) * 100 / whole);
}

} // namespace check

} // namespace dorvane
