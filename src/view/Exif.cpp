#include "view/Exif.h"

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "view/BigEndian.h"
#include "view/TextDump.h"
#include "base/ByteReader.h"

namespace dorvane {
namespace {

constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint64_t kTiffStart = 10; // marker, length, "Exif" and two NULs
constexpr std::uint16_t kTagDescription = 0x010E;
constexpr std::uint16_t kTagMake = 0x010F;
constexpr std::uint16_t kTagModel = 0x0110;
constexpr std::uint16_t kTagDateTime = 0x0132;
constexpr std::uint32_t kEmptyDirectoryCount = 100; // a count of 0 is read as 100
constexpr std::uint32_t kEntryBytes = 12;

// Numbers of the TIFF structure in its own byte order; out-of-range reads fail.
struct TiffReader {
    ByteReader r;
    bool bigEndian;

    std::optional<std::uint16_t> U16(std::uint64_t at) const {
        if (bigEndian) return Be16(r, at);
        std::uint16_t v;
        if (!r.tryU16(at, v)) return {};
        return v;
    }
    std::optional<std::uint32_t> U32(std::uint64_t at) const {
        if (bigEndian) return Be32(r, at);
        std::uint32_t v;
        if (!r.tryU32(at, v)) return {};
        return v;
    }
};

bool IsTrimmed(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string TrimRight(std::string s) {
    while (!s.empty() && IsTrimmed(s.back()))
        s.pop_back();
    return s;
}

std::string Trim(const std::string& s) {
    std::size_t first = 0;
    while (first < s.size() && IsTrimmed(s[first]))
        ++first;
    return TrimRight(s.substr(first));
}

// Up to count - 1 bytes from at, ending early at a NUL; empty when the bytes run past
// the content.
std::string ReadText(const ByteReader& r, std::uint64_t at, std::uint32_t count) {
    std::string raw;
    const std::uint64_t want = count > 0 ? count - 1u : 0u;
    for (std::uint64_t i = 0; i < want; ++i) {
        if (!r.has(at + i, 1)) return {};
        const auto b = static_cast<char>(r.u8(at + i));
        if (b == '\0') break;
        raw += b;
    }
    return AnsiToUtf8(TrimRight(std::move(raw)));
}

} // namespace

void TExif::Read(std::span<const std::uint8_t> jpeg) {
    found_ = false;
    description_.clear();
    make_.clear();
    model_.clear();
    date_.clear();
    const ByteReader r(jpeg);
    // Each step moves on by two bytes at least, so the walk ends within the content.
    std::uint64_t at = 2;
    while (at < r.size() && r.u8(at) == 0xFF && !found_) {
        const std::uint8_t marker = r.u8(at + 1);
        const auto length = Be16(r, at + 2);
        if (!length) return;
        if (marker == kApp1 && r.chars(at + 4, 5) == std::string_view("Exif\0", 5)) {
            found_ = true;
            ReadBlock(jpeg, at);
        }
        at += *length + 2u;
    }
}

void TExif::ReadBlock(std::span<const std::uint8_t> jpeg, std::uint64_t segment) {
    const std::uint64_t tiff = segment + kTiffStart;
    const ByteReader all(jpeg);
    // Offsets of the block count from its TIFF header and may reach past the segment
    // into the rest of the file, never past the content.
    const TiffReader t{all.sub(tiff, all.size()), all.chars(tiff, 2) == "MM"};
    const auto ifd = t.U32(4);
    if (!ifd) return;
    const auto declared = t.U16(*ifd);
    if (!declared) return;
    const std::uint32_t count = *declared == 0 ? kEmptyDirectoryCount : *declared;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entry = *ifd + 2u + std::uint64_t{i} * kEntryBytes;
        const auto tag = t.U16(entry);
        const auto n = t.U32(entry + 4);
        const auto offset = t.U32(entry + 8);
        if (!tag || !n || !offset) return;
        if (*tag == 0) return;
        std::string* target = *tag == kTagDescription ? &description_
                              : *tag == kTagMake      ? &make_
                              : *tag == kTagModel     ? &model_
                              : *tag == kTagDateTime  ? &date_
                                                      : nullptr;
        if (!target) continue;
        // Up to four bytes stand in the entry itself.
        const std::uint64_t textAt = *n <= 4 ? entry + 8 : *offset;
        *target = ReadText(t.r, textAt, *n);
    }
}

std::vector<std::string> TExif::PreviewLines(const Texts& texts) const {
    std::vector<std::string> lines;
    if (!description_.empty()) lines.push_back(texts.Msg(msg::PhotoDescription, description_));
    if (!date_.empty()) lines.push_back(texts.Msg(msg::PhotoDate, date_));
    if (!make_.empty() || !model_.empty())
        lines.push_back(texts.Msg(msg::PhotoCamera, Trim(make_ + ' ' + model_)));
    return lines;
}

} // namespace dorvane
