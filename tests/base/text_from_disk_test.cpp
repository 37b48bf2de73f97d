// Text from disk on its way out: OEM code pages for FAT names and labels, and UTF-8 that
// is always valid, whatever bytes came in.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/CodePage.h"
#include "base/JsonObject.h"
#include "base/Utf8.h"

namespace dorvane {
namespace {

TEST(CodePage, BytesAboveAsciiDifferByPage) {
    // 0x8E, 0x9D, 0xE1, 0xE5 and 0x81 in each page; 1252 leaves 0x9D and 0x81 undefined.
    const std::string bytes = "A\x8E\x9D\xE1\xE5\x81";
    const struct {
        int page;
        const char* utf8;
    } cases[] = {
        {437, "AÄ¥ßσü"},
        {850, "AÄØßÕü"},
        {852, "AÄŁßňü"},
        {866, "AОЭсхБ"},
        {1252, "AŽ\xEF\xBF\xBD"
               "áå\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto page = CodePage::Load(c.page, error);
        ASSERT_TRUE(page) << c.page << ": " << error;
        EXPECT_EQ(page->Decode(bytes), c.utf8) << c.page;
        EXPECT_EQ(ValidUtf8(page->Decode(bytes)), page->Decode(bytes)) << c.page;
    }
    EXPECT_EQ(CodePage::Oem437().Decode(bytes), "AÄ¥ßσü");
}

TEST(CodePage, UnknownAndMultiBytePagesAreRefused) {
    for (const int n : {0, -1, 12345, 932}) {
        std::string error;
        EXPECT_FALSE(CodePage::Load(n, error)) << n;
        EXPECT_NE(error.find(std::to_string(n)), std::string::npos) << error;
    }
}

TEST(Utf8, BadBytesBecomeReplacementCharactersControlsEscapes) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string in, valid, printable;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"Ünï Фото €𝄞", "Ünï Фото €𝄞", "Ünï Фото €𝄞"},
        {"a\x8E"
         "b",
         "a" + r + "b", "a" + r + "b"},                     // a code-page byte
        {"\xC3", r, r},                                     // cut sequence
        {"\xC0\xAF", r + r, r + r},                         // overlong "/"
        {"\xED\xA0\x80", r + r + r, r + r + r},             // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r, r + r + r + r}, // past U+10FFFF
        {"\xE2\x82", r + r, r + r},                         // cut at the end
        {"line\nbreak\x1B[2J", "line\nbreak\x1B[2J", "line\\x0Abreak\\x1B[2J"},
        {"bell\x07 del\x7F csi\xC2\x9B"
         "1m nbsp\xC2\xA0",
         "bell\x07 del\x7F csi\xC2\x9B"
         "1m nbsp\xC2\xA0",
         "bell\\x07 del\\x7F csi\\u009B"
         "1m nbsp\xC2\xA0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidUtf8(c.in), c.valid) << c.in;
        EXPECT_EQ(PrintableUtf8(c.in), c.printable) << c.in;
    }
}

} // namespace
} // namespace dorvane

// Listing lines are written by hand for speed: whatever a name holds, a JSON parser must
// read back the valid UTF-8 of it.
namespace dorvane {
namespace {

TEST(JsonObject, NamesFromDiskParseBackAsTheirValidUtf8) {
    const std::string names[] = {
        "plain.txt",
        "quote \" and \\ back",
        "tab\tline\nbreak\r\x01\x1F\x7F",
        "Ünïcödé Фото.gif",
        "cut \xE2\x82 and stray \x80\xFF",
        std::string("nul\0inside", 10),
    };
    for (const std::string& name : names) {
        std::string line;
        JsonObject obj(line);
        obj.Text("name", name);
        obj.Number("size", -1);
        obj.Bool("exists", false);
        obj.Null("disk_name");
        obj.Texts("categories", {name, "Photos"});
        obj.End();
        const auto parsed = nlohmann::json::parse(line);
        EXPECT_EQ(parsed["name"].get<std::string>(), ValidUtf8(name)) << line;
        EXPECT_EQ(parsed["size"].get<int>(), -1);
        EXPECT_FALSE(parsed["exists"].get<bool>());
        EXPECT_TRUE(parsed["disk_name"].is_null());
        EXPECT_EQ(parsed["categories"][0].get<std::string>(), ValidUtf8(name));
    }
}

} // namespace
} // namespace dorvane
