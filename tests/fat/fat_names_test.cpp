// Directory-entry rules: short and long names, acceptance, dates.

#include <gtest/gtest.h>

#include <cstring>

#include "fat/FatDirEntry.h"
#include "fat/FatLongName.h"

namespace dorvane {
namespace {

FatDirEntry Short(const char (&name11)[12], std::uint8_t attr = 0x20, std::uint8_t cases = 0) {
    FatDirEntry e;
    std::memcpy(e.bytes.data(), name11, 11);
    e.bytes[11] = attr;
    e.bytes[12] = cases;
    return e;
}

// A long-name piece holding up to 13 units; 0 ends the text, 0xFFFF pads after it.
FatDirEntry Piece(std::u16string units, bool padded = true) {
    FatDirEntry e;
    e.bytes[0] = 0x41;
    e.bytes[11] = 0x0F;
    if (units.size() < 13 && padded) {
        units.push_back(0);
        while (units.size() < 13)
            units.push_back(0xFFFF);
    }
    static constexpr unsigned kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (std::size_t i = 0; i < units.size() && i < 13; ++i) {
        e.bytes[kAt[i]] = static_cast<std::uint8_t>(units[i]);
        e.bytes[kAt[i] + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
    return e;
}

std::string ShortName(const FatDirEntry& e, std::size_t* chars = nullptr) {
    std::string out;
    const std::size_t n = BuildShortName(e, out);
    if (chars) *chars = n;
    return out;
}

TEST(FatShortName, BuildsBaseDotExtension) {
    struct Case {
        const char* raw;
        std::uint8_t cases;
        const char* name;
    } const cases[] = {
        {"README  TXT", 0, "README.TXT"},
        {"MAKEFILE   ", 0, "MAKEFILE"},
        {"NOTES   TXT", 0x18, "notes.txt"}, // lower-case flags of base and extension
        {"NOTES   TXT", 0x08, "notes.TXT"},
        {"A\x01      B  ", 0, "A.B"}, // trailing control characters are trimmed
        {"\x80\x9A\x82     TXT", 0, "\xC3\x87\xC3\x9C\xC3\xA9.TXT"}, // code page 437: ÇÜé
        {"\x05XYZ    TXT", 0, "\xCF\x83XYZ.TXT"},                    // 0x05 stands for 0xE5
    };
    for (const Case& c : cases) {
        char raw[12] = {};
        std::memcpy(raw, c.raw, 11);
        FatDirEntry e;
        std::memcpy(e.bytes.data(), raw, 11);
        e.bytes[12] = c.cases;
        EXPECT_EQ(ShortName(e), c.name) << c.raw;
    }
}

TEST(FatShortName, DeletedMarkBecomesUnderscoreFromTwoCharacters) {
    std::size_t chars = 0;
    std::string name = ShortName(Short("\xE5"
                                       "ELETED TXT"),
                                 &chars);
    EXPECT_EQ(chars, 11u);
    ReplaceDeletedMark(name, chars, 2);
    EXPECT_EQ(name, "_ELETED.TXT");

    name = ShortName(Short("\xE5          "), &chars); // a one-character name keeps its mark
    ReplaceDeletedMark(name, chars, 2);
    EXPECT_EQ(name, std::string(kDeletedMarkUtf8));
    ReplaceDeletedMark(name, chars, 1); // folders give it up at any length
    EXPECT_EQ(name, "_");
}

TEST(FatLongName, GathersPiecesInReverseAndDropsThePadding) {
    FatLongName ln;
    // On disk the last piece of the name comes first.
    ln.AddPiece(Piece(u"name.txt"));
    ln.AddPiece(Piece(u"A rather long"));
    std::string out;
    ln.Build(out);
    StripTrailingQuestionMarks(out); // the padding of the last parts, as the walk does
    EXPECT_EQ(out, "A rather longname.txt");

    // A piece whose text ends in its first part: the later parts are padding, and
    // any unit they still carry comes through as "?" for the caller to strip.
    ln.Reset();
    FatDirEntry e = Piece(u"ab", false);
    e.bytes[5] = 0; // U+0000 ends part one
    e.bytes[14] = 0xFF;
    e.bytes[15] = 0xFF;
    ln.AddPiece(e);
    ln.Build(out);
    EXPECT_EQ(out, "ab?");
    StripTrailingQuestionMarks(out);
    EXPECT_EQ(out, "ab");
}

TEST(FatLongName, ConvertsUtf16ByHand) {
    struct Case {
        std::u16string units;
        const char* utf8;
    } const cases[] = {
        {u"Caf\u00e9", "Caf\xC3\xA9"},
        {u"\u65e5\u672c", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD83D)) + u"x", "?x"}, // unpaired high surrogate
        {std::u16string(1, char16_t(0xDE00)), "?"},         // lone low surrogate
    };
    for (const Case& c : cases) {
        std::string out;
        AppendUtf16(c.units.data(), c.units.size(), out);
        EXPECT_EQ(out, c.utf8);
    }
}

TEST(FatLongName, SurrogatePairSplitAcrossPiecesStaysOneCharacter) {
    std::u16string first = u"123456789012";
    first.push_back(0xD83D); // high half at the end of the first piece of the name
    std::u16string second(1, char16_t(0xDE00));
    second += u".txt";
    FatLongName ln;
    ln.AddPiece(Piece(second));
    ln.AddPiece(Piece(first));
    std::string out;
    ln.Build(out);
    StripTrailingQuestionMarks(out);
    EXPECT_EQ(out, "123456789012\xF0\x9F\x98\x80.txt");
}

TEST(FatLongName, KeepsOnlyThePiecesNearestTheShortEntry) {
    FatLongName ln;
    for (int i = 0; i < 25; ++i)
        ln.AddPiece(Piece(u"xxxxxxxxxxxxx"));
    ln.AddPiece(Piece(u"start67890123"));
    std::string out;
    ln.Build(out);
    EXPECT_EQ(out, "start67890123" + std::string((FatLongName::kMaxPieces - 1) * 13, 'x'));
}

TEST(FatEntryRules, NamesAndAttributes) {
    EXPECT_TRUE(AcceptableName("report.txt"));
    EXPECT_TRUE(AcceptableName("AC/DC live.mp3")); // listed, recovered under a safe name
    for (const char* bad : {"", "a:b", "a\\b", "a*", "a\"b", "<a", "a>", "a|b",
                            "\x14"
                            "ab",
                            "ab\x14"})
        EXPECT_FALSE(AcceptableName(bad)) << bad;
    EXPECT_TRUE(AcceptableName("a\x14"
                               "b"));

    for (std::uint8_t a : {0x00, 0x01, 0x10, 0x20, 0x0F, 0x27})
        EXPECT_TRUE(AcceptableAttributes(a)) << int(a);
    for (std::uint8_t a : {0x08, 0x28, 0x40, 0x80, 0x4F, 0x18})
        EXPECT_FALSE(AcceptableAttributes(a)) << int(a);
}

TEST(FatEntryRules, DosDatesAsDaysSince1899) {
    auto date = [](int y, int m, int d) {
        return static_cast<std::uint16_t>(((y - 1980) << 9) | (m << 5) | d);
    };
    auto time = [](int h, int mi, int s) {
        return static_cast<std::uint16_t>((h << 11) | (mi << 5) | (s / 2));
    };
    EXPECT_DOUBLE_EQ(DosDateTime(date(2020, 1, 1), 0), 43831.0);
    EXPECT_DOUBLE_EQ(DosDateTime(date(2020, 1, 1), time(12, 0, 0)), 43831.5);
    EXPECT_DOUBLE_EQ(DosDateTime(date(1980, 1, 1), 0), 29221.0);
    EXPECT_DOUBLE_EQ(DosDateTime(date(2024, 2, 29), 0), 45351.0);
    EXPECT_EQ(DosDateTime(0, time(1, 2, 4)), 0);
    EXPECT_EQ(DosDateTime(date(2023, 2, 29), 0), 0); // no such day
    EXPECT_EQ(DosDateTime(date(2020, 13, 1), 0), 0);
    EXPECT_EQ(DosDateTime(date(2020, 0, 1), 0), 0);
    EXPECT_EQ(DosDateTime(date(2051, 1, 1), 0), 0);
    EXPECT_EQ(DosDateTime(date(2020, 4, 31), 0), 0);
    // An impossible time keeps the date at midnight.
    EXPECT_DOUBLE_EQ(DosDateTime(date(2020, 1, 1), static_cast<std::uint16_t>(24 << 11)), 43831.0);
    EXPECT_DOUBLE_EQ(DosDateTime(date(2020, 1, 1), static_cast<std::uint16_t>(30)), 43831.0); // 60 seconds
}

} // namespace
} // namespace dorvane
