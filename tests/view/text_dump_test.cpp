// Lines of the text and hex previews.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "view/TextDump.h"

namespace dorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(std::string_view s) {
    return {s.begin(), s.end()};
}

// Byte i starts as i*13+0x20, so b[3] is 3*13+32 = 0x47, which shows as 'G'. Each line holds 16
// bytes after a three-digit offset. A short last line is padded so its text column lines up; 0x7F,
// 0x0a and bytes from 0x80 up show as '.'.
TEST(HexDump, LayoutOfFullAndShortLines) {
    Bytes b(20);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i * 13 + 0x20);
    b[0] = 0;
    b[1] = 0x7F;
    b[2] = 'A';
    b[17] = 0xFF;
    const std::vector<std::string> lines = HexDumpLines(b);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "000: 00 7f 41 47 54 61 6e 7b 88 95 a2 af bc c9 d6 e3   .AGTan{........");
    EXPECT_EQ(lines[1], "010: f0 ff 0a 17                                      ....");
}

// 5000 bytes give only 64 lines of 16 bytes, so the last offset is 63*16 = 0x3f0. Empty input
// gives no lines.
TEST(HexDump, StopsAfter1024BytesIn64Lines) {
    const Bytes b(5000, 'x');
    const std::vector<std::string> lines = HexDumpLines(b);
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines.back().substr(0, 4), "3f0:");
    EXPECT_TRUE(HexDumpLines({}).empty());
}

// \r\n, a lone \r and a lone \n each end one line, and the empty line between two \n stays. A
// leading BOM is dropped and a final break adds no empty line. Only the first 60 lines are
// returned.
TEST(TextPreview, LineBreaksOfEveryKindAndSixtyLines) {
    EXPECT_EQ(TextPreviewLines(Of("a\r\nb\rc\nd\n\ne")),
              (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(TextPreviewLines(Of("\xEF\xBB\xBFone\r\n")), std::vector<std::string>{"one"});
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "line " + std::to_string(i) + "\n";
    const auto lines = TextPreviewLines(Of(many));
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines.back(), "line 59");
}

TEST(TextPreview, LegacyBytesBecomeUtf8AndLongLinesAreCut) {
    // Valid UTF-8 stays; a lone Latin-1 byte and a Windows-1252 quote are converted.
    EXPECT_EQ(TextPreviewLines(Of("caf\xC3\xA9 na\xEFve \x93q\x94 \x81")),
              std::vector<std::string>{"caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x9Cq\xE2\x80\x9D ?"});
    // Overlong forms and surrogates are not UTF-8.
    EXPECT_EQ(AnsiToUtf8("\xC0\xAF\xED\xA0\x80"), "\xC3\x80\xC2\xAF\xC3\xAD\xC2\xA0\xE2\x82\xAC");
    // A NUL byte becomes a space.
    EXPECT_EQ(AnsiToUtf8(std::string_view("a\0b", 3)), "a b");

    // The line is one byte short of the limit when a two-byte character starts, so a cut at the
    // limit would split it. The preview drops the whole character instead.
    std::string longLine(kTextPreviewLineBytes - 1, 'x');
    longLine += "\xC3\xA9tail";
    const auto lines = TextPreviewLines(Of(longLine));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(kTextPreviewLineBytes - 1, 'x')); // not half a character
}

} // namespace
} // namespace dorvane
