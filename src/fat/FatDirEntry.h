#pragma once
// One 32-byte FAT directory entry and the rules the folder walk applies to it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ByteReader.h"
#include "base/CodePage.h"

namespace dorvane {

inline constexpr std::uint8_t kFatDeletedMark = 0xE5;
inline constexpr std::uint8_t kAttrLongName = 0x0F;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrFolder = 0x10;
inline constexpr std::uint32_t kFatEntryBytes = 32;
// UTF-8 of the deletion mark as code page 437 shows it, at the start of a short name.
inline constexpr std::string_view kDeletedMarkUtf8 = "\xCF\x83";

struct FatDirEntry {
    std::array<std::uint8_t, kFatEntryBytes> bytes{};

    ByteReader Reader() const { return ByteReader(bytes.data(), bytes.size()); }
    std::uint8_t First() const { return bytes[0]; }
    std::uint8_t Attributes() const { return bytes[11]; }
    bool IsLongNamePiece() const { return Attributes() == kAttrLongName; }
    bool Deleted() const { return bytes[0] == kFatDeletedMark; }
    std::uint8_t CreatedHundredths() const { return bytes[13]; }
    std::uint16_t CreatedTime() const { return Reader().u16(14); }
    std::uint16_t CreatedDate() const { return Reader().u16(16); }
    std::uint16_t ModifiedTime() const { return Reader().u16(22); }
    std::uint16_t ModifiedDate() const { return Reader().u16(24); }
    std::uint32_t Size() const { return Reader().u32(28); }
    // FAT12/16 have no high word: bytes 20-21 belong to other uses there.
    std::uint32_t FirstCluster(bool fat32) const {
        const ByteReader r = Reader();
        return (fat32 ? static_cast<std::uint32_t>(r.u16(20)) << 16 : 0u) | r.u16(26);
    }
};

// Bytes 0-7 cut at the first zero byte and trimmed of blanks and control characters.
std::string_view ShortBase(const FatDirEntry& e);

// Short name as base "." ext in UTF-8 (bytes read in the OEM code page, 437 unless given),
// in lower case where the entry's case flags say so. A deleted entry keeps its mark as the
// first character (kDeletedMarkUtf8, whatever the page). Returns the name's length in
// characters.
std::size_t BuildShortName(const FatDirEntry& e, std::string& out, const CodePage& page = CodePage::Oem437());

// Replaces a leading deletion mark by "_" when the name has at least minChars characters.
void ReplaceDeletedMark(std::string& name, std::size_t chars, std::size_t minChars);

void StripTrailingQuestionMarks(std::string& name);

// Not empty, no \ : * " < > |, and no 0x14 at either end.
bool AcceptableName(std::string_view name);
// Neither reserved bit, and the volume bit only as part of a long-name piece.
bool AcceptableAttributes(std::uint8_t attributes);

// DOS date and time as days since 1899-12-30 with the time as fraction; 0 for none.
double DosDateTime(std::uint16_t date, std::uint16_t time);

} // namespace dorvane
