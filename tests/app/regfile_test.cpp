/*
 * Tests the REGEDIT4 text format and the file store built on it. RegDocument::Parse turns text
 * into keys and values and reports the first bad line; Serialize writes text that parses back to
 * the same document; DecodeRegText turns stored bytes into UTF-8. RegFile keeps one such document
 * in a file: Read fills a caller's document and returns a status, and Update reads the document,
 * runs the edit callback on it and writes the result back under a lock file. The status says
 * whether the file was missing, sound, damaged (moved aside to ".bad") or unreadable.
 */
#include "app/RegDocument.h"
#include "app/RegFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads in binary mode so the expected text, line endings included, is compared byte for byte.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Binary mode keeps "\n" from becoming CRLF on Windows; the temporary stream is flushed and closed
// at the end of the statement.
void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// What other programs and regedit itself put in such a file: CRLF endings, a comment,
// escapes, a default value, wrapped hex, UTF-16 expandable text, a multi-string.
constexpr const char* kForeign = "REGEDIT4\r\n"
                                 "\r\n"
                                 "; exported\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                                 "@=\"default\"\r\n"
                                 "\"quote\"=\"say \\\"hi\\\" to C:\\\\dir\\\\\"\r\n"
                                 "\"count\"=dword:0000008c\r\n"
                                 "\"blob\"=hex:01,02,\\\r\n"
                                 "  03,ff\r\n"
                                 "\"empty\"=hex:\r\n"
                                 "\"home\"=hex(2):25,00,48,00,00,00\r\n"
                                 "\"multi\"=hex(7):61,00,00,00,00,00\r\n"
                                 "\"old\"=hex(2):43,3a,00\r\n"
                                 "\"sz\"=hex(1):6f,00,6b,00,00,00\r\n"
                                 "  \"spaced\" = dword:1\r\n";

// Covers what a foreign export can hold: a continued hex line, escapes, a value with leading
// spaces and spaces around "=", and hex(1) text that comes back as a String.
TEST(RegDocument, ParsesEveryValueForm) {
    const RegParseResult r = RegDocument::Parse(kForeign);
    ASSERT_EQ(r.error, RegParseError::None) << r.line;
    // Key paths are matched without regard to case, and value names too ("COUNT" finds "count").
    const RegKey* key = r.document.FindKey("hkey_current_user\\software\\OTHER");
    ASSERT_NE(key, nullptr);

    struct Case {
        const char* name;
        RegValue expected;
    };
    // An empty name is the default value "@"; dword:0000008c is 140; hex(2) stays raw bytes tagged
    // kRegExpandSz and hex(7) raw bytes tagged 7.
    const Case cases[] = {
        {"", RegValue::String("default")},
        {"quote", RegValue::String("say \"hi\" to C:\\dir\\")},
        {"COUNT", RegValue::Dword(140)},
        {"blob", RegValue::Bytes({1, 2, 3, 0xff})},
        {"empty", RegValue::Bytes({})},
        {"home", RegValue::Bytes({0x25, 0, 0x48, 0, 0, 0}, kRegExpandSz)},
        {"multi", RegValue::Bytes({0x61, 0, 0, 0, 0, 0}, 7)},
        {"sz", RegValue::String("ok")},
        {"spaced", RegValue::Dword(1)},
    };
    for (const Case& c : cases) {
        const RegValue* v = key->Find(c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(*v, c.expected) << c.name;
    }
    // The UTF-16 bytes 25,00,48,00,00,00 decode to "%H", while the single-byte "old" value
    // 43,3a,00 decodes to "C:".
    EXPECT_EQ(DecodeRegText(key->Find("home")->data), "%H");
    EXPECT_EQ(DecodeRegText(key->Find("old")->data), "C:");
}

TEST(RegDocument, SerializedFormReadsBackTheSame) {
    RegDocument doc = RegDocument::Parse(kForeign).document;
    RegKey& key = doc.CreateKey("HKEY_CURRENT_USER\\Software\\Other");
    // Bytes 0, 7, 14, ... (wrapping past 255) make a hex value far longer than one line, so the
    // writer must wrap it.
    Bytes big(100);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7);
    key.Set("big", RegValue::Bytes(big));
    key.Set("lines", RegValue::String("one\ntwo\r\n"));
    // A dword with the top bit set must survive as unsigned.
    key.Set("neg", RegValue::Dword(0xfffffff6));

    const std::string text = doc.Serialize();
    // Each stretch up to a '\n' is one written line, and none may exceed 80 characters.
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    }
    const RegParseResult again = RegDocument::Parse(text);
    ASSERT_EQ(again.error, RegParseError::None) << again.line << "\n" << text;
    EXPECT_EQ(again.document, doc);
    // Serializing the re-parsed document gives the same text again, so the written form is stable.
    EXPECT_EQ(again.document.Serialize(), text);
}

TEST(RegDocument, ReportsFirstBadLine) {
    struct Case {
        const char* text;
        RegParseError error;
        int line;
    };
    const Case cases[] = {
        {"", RegParseError::NoHeader, 1},
        {"Windows Registry Editor Version 5.00\n\n[K]\n", RegParseError::NoHeader, 1},
        {"\x01\x02garbage", RegParseError::NoHeader, 1},
        {"REGEDIT4\n\n\"a\"=dword:1\n", RegParseError::BadLine, 3},
        {"REGEDIT4\n[K]\n\"a\"=dword:xyz\n", RegParseError::BadLine, 3},
        {"REGEDIT4\n[K]\n\"a\"=dword:123456789\n", RegParseError::BadLine, 3},
        {"REGEDIT4\n[K]\n\"a\"=\"open\n", RegParseError::BadLine, 3},
        {"REGEDIT4\n[K]\n\"a\"=\"x\" junk\n", RegParseError::BadLine, 3},
        {"REGEDIT4\n[K]\n\"a\"=hex:01,1g\n", RegParseError::BadLine, 3},
        {"REGEDIT4\n[K]\n\"a\"=hex(2:01\n", RegParseError::BadLine, 3},
        {"REGEDIT4\n[K]\n\"a\"=-\n", RegParseError::BadLine, 3},
        {"REGEDIT4\n[K]\n\"a\"\n", RegParseError::BadLine, 3},
        {"REGEDIT4\n[K]\nplain words\n", RegParseError::BadLine, 3},
        {"REGEDIT4\n[-K]\n", RegParseError::BadLine, 2},
        {"REGEDIT4\n[K\n", RegParseError::BadLine, 2},
    };
    for (const Case& c : cases) {
        const RegParseResult r = RegDocument::Parse(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        // A failed parse yields no keys at all, not the part read before the error.
        EXPECT_TRUE(r.document.Keys().empty()) << c.text;
    }
}

// Text ends at the first zero unit; bytes are read as single-byte text when only their last byte
// is zero (as with an odd length, or "abc" plus its terminator); otherwise as UTF-16LE, where lone
// surrogates and U+FFFF become "?".
TEST(RegDocument, DecodesStoredText) {
    struct Case {
        Bytes bytes;
        std::string text;
    };
    const Case cases[] = {
        {{}, ""},
        {{0, 0}, ""},
        {{'a', 'b', 0}, "ab"},          // single-byte, as old exports have it
        {{'a', 'b', 'c', 0}, "abc"},    // even length, zero only at the end
        {{'C', 0, ':', 0, 0, 0}, "C:"}, // UTF-16LE
        {{0xe9, 0, 0x2d, 0x4e, 0, 0}, "\xc3\xa9\xe4\xb8\xad"},
        {{0x3d, 0xd8, 0x00, 0xde, 0, 0}, "\xf0\x9f\x98\x80"}, // surrogate pair
        {{0x00, 0xd8, 'x', 0, 0xff, 0xff, 0, 0}, "?x?"},      // lone surrogate, U+FFFF
        {{'a', 0, 0, 0, 'b', 0}, "a"},                        // ends at the first zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeRegText(c.bytes), c.text);
}

// A created key is placed before the existing keys below it, not at the end.
TEST(RegDocument, NewKeyGoesBeforeItsSubKeys) {
    RegDocument doc = RegDocument::Parse("REGEDIT4\n\n[A\\Other]\n[A\\App\\Queue]\n").document;
    doc.CreateKey("A\\App").Set("v", RegValue::Dword(1));
    // Matching ignores case, so this finds "A\\App" again, and "V" replaces "v" instead of adding
    // a second value.
    doc.CreateKey("a\\app").Set("V", RegValue::Dword(2));
    ASSERT_EQ(doc.Keys().size(), 3u);
    EXPECT_EQ(doc.Keys()[0].Path(), "A\\Other");
    EXPECT_EQ(doc.Keys()[1].Path(), "A\\App");
    EXPECT_EQ(doc.Keys()[2].Path(), "A\\App\\Queue");
    ASSERT_EQ(doc.Keys()[1].Values().size(), 1u);
    EXPECT_EQ(doc.Keys()[1].Values()[0].value, RegValue::Dword(2));
}

// Remove reports whether a value was dropped, so removing twice gives false the second time.
TEST(RegDocument, RemoveDropsOneValueAnyCase) {
    RegKey key("K");
    key.Set("1234_1", RegValue::String("D:\\"));
    key.Set("Keep", RegValue::Dword(1));
    EXPECT_TRUE(key.Remove("1234_1"));
    EXPECT_FALSE(key.Remove("1234_1"));
    EXPECT_TRUE(key.Remove("KEEP"));
    EXPECT_TRUE(key.Values().empty());
}

class RegFileTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    // The store sits in a folder that does not exist yet, so the first write must create it.
    fs::path file = dir.path() / "Vendor" / "App.reg";
    // Declared after file, so it is constructed with file's path already set.
    RegFile reg{file};
};

TEST_F(RegFileTest, MissingFileIsAnEmptyStoreAndUpdateCreatesIt) {
    RegDocument doc;
    EXPECT_EQ(reg.Read(doc).state, RegFileState::Missing);
    EXPECT_TRUE(doc.Keys().empty());

    const RegFileStatus st =
        reg.Update([](RegDocument& d) { d.CreateKey("K").Set("n", RegValue::Dword(5)); });
    EXPECT_EQ(st.state, RegFileState::Ok);
    // The written form: header, blank line, then each key followed by its values and a blank line.
    EXPECT_EQ(ReadText(file), "REGEDIT4\n\n[K]\n\"n\"=dword:00000005\n\n");
    // Only the store and its lock file: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 2);

    ASSERT_EQ(reg.Read(doc).state, RegFileState::Ok);
    EXPECT_EQ(*doc.FindKey("K")->Find("n"), RegValue::Dword(5));
}

TEST_F(RegFileTest, DamagedFileIsPutAsideAndReplacedOnUpdate) {
    fs::create_directories(file.parent_path());
    const std::string damaged = "REGEDIT4\n\n[K]\n\"n\"=dword:5\n\"broken\n";
    WriteText(file, damaged);

    RegDocument doc = RegDocument::Parse("REGEDIT4\n[Stale]\n").document;
    const RegFileStatus st = reg.Read(doc);
    EXPECT_EQ(st.state, RegFileState::Damaged);
    EXPECT_EQ(st.line, 5);
    // A damaged file clears the caller's document, so the stale key from before is gone.
    EXPECT_TRUE(doc.Keys().empty());
    EXPECT_EQ(st.movedTo, fs::path(file.string() + ".bad"));
    EXPECT_EQ(ReadText(st.movedTo), damaged);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_NE(reg.Describe(st).find("line 5"), std::string::npos);

    EXPECT_EQ(reg.Update([](RegDocument& d) { d.CreateKey("K"); }).state, RegFileState::Ok);
    EXPECT_EQ(ReadText(file), "REGEDIT4\n\n[K]\n\n");
    // Writing a new store leaves the set-aside copy untouched.
    EXPECT_EQ(ReadText(st.movedTo), damaged);
}

TEST_F(RegFileTest, UpdateOverDamagedFileKeepsItAside) {
    fs::create_directories(file.parent_path());
    WriteText(file, "not a registry file");
    // The damage is still reported, but the edit is written over a new file once the old one is
    // moved aside.
    const RegFileStatus st = reg.Update([](RegDocument& d) { d.CreateKey("K"); });
    EXPECT_EQ(st.state, RegFileState::Damaged);
    EXPECT_EQ(st.parseError, RegParseError::NoHeader);
    EXPECT_EQ(ReadText(file.string() + ".bad"), "not a registry file");
    EXPECT_EQ(ReadText(file), "REGEDIT4\n\n[K]\n\n");
}

TEST_F(RegFileTest, UnreadableStoreIsNeverOverwritten) {
    // A folder in place of the file cannot be read: Update then skips the callback and writes
    // nothing.
    fs::create_directories(file); // a folder where the file should be
    RegDocument doc;
    EXPECT_EQ(reg.Read(doc).state, RegFileState::Failed);
    bool edited = false;
    const RegFileStatus st = reg.Update([&](RegDocument&) { edited = true; });
    EXPECT_EQ(st.state, RegFileState::Failed);
    EXPECT_FALSE(edited);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(RegFileTest, SymlinkedStoreStaysALink) {
    fs::create_directories(file.parent_path());
    const fs::path real = dir.path() / "dotfiles.reg";
    WriteText(real, "REGEDIT4\n\n[K]\n");
    fs::create_symlink(real, file);
    ASSERT_EQ(reg.Update([](RegDocument& d) { d.CreateKey("K").Set("n", RegValue::Dword(1)); }).state,
              RegFileState::Ok);
    EXPECT_TRUE(fs::is_symlink(file));
    // The update goes through the link into its target instead of replacing the link with a plain
    // file.
    EXPECT_EQ(ReadText(real), "REGEDIT4\n\n[K]\n\"n\"=dword:00000001\n\n");
}

TEST_F(RegFileTest, ConcurrentUpdatesLoseNothing) {
    constexpr int kRounds = 25;
    auto bump = [this] {
        RegFile own(file); // separate descriptors, as two processes would have
        for (int i = 0; i < kRounds; ++i) {
            own.Update([](RegDocument& d) {
                RegKey& k = d.CreateKey("K");
                const RegValue* v = k.Find("n");
                // Takes the first stored byte as the count, which is enough because the count
                // reaches only 2 * kRounds = 50.
                k.Set("n", RegValue::Dword(v ? v->data[0] + 1u : 1u));
            });
        }
    };
    std::thread a(bump), b(bump);
    a.join();
    b.join();
    RegDocument doc;
    ASSERT_EQ(reg.Read(doc).state, RegFileState::Ok);
    // Every increment counts: 50 only holds if each read, edit and write runs under the lock
    // without another update slipping in between.
    EXPECT_EQ(*doc.FindKey("K")->Find("n"), RegValue::Dword(2 * kRounds));
}

} // namespace
} // namespace dorvane
