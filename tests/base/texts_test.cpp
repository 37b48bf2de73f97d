#include "base/MessageIds.h"
#include "base/Texts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const std::string kScanComplete = " Scan Complete. Files with potentially recoverable content: %s";

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// One .res entry: TYPE and NAME as ordinals, or as UTF-16 names when given as text.
struct ResId {
    std::uint16_t ordinal = 0;
    std::u16string name;
};
void PutId(Bytes& b, const ResId& id) {
    if (id.name.empty()) {
        Put16(b, 0xFFFF);
        Put16(b, id.ordinal);
        return;
    }
    for (char16_t c : id.name)
        Put16(b, c);
    Put16(b, 0);
}
void AppendEntry(Bytes& file, const ResId& type, const ResId& name, const Bytes& data) {
    Bytes ids;
    PutId(ids, type);
    PutId(ids, name);
    if (ids.size() % 4) Put16(ids, 0);
    Put32(file, static_cast<std::uint32_t>(data.size()));
    Put32(file, static_cast<std::uint32_t>(8 + ids.size() + 16));
    file.insert(file.end(), ids.begin(), ids.end());
    for (int i = 0; i < 4; ++i)
        Put32(file, i == 1 ? 0x04091030 : 0); // version, flags+language, ...
    file.insert(file.end(), data.begin(), data.end());
    while (file.size() % 4)
        file.push_back(0);
}
// A string block: counted UTF-16 strings for positions 0, 1, ...; the rest empty.
Bytes StringBlock(const std::vector<std::u16string>& strings) {
    Bytes b;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::u16string s = i < strings.size() ? strings[i] : u"";
        Put16(b, static_cast<std::uint32_t>(s.size()));
        for (char16_t c : s)
            Put16(b, c);
    }
    return b;
}
// A file holding string block 626 (entries 10000..10015) with the given strings.
Bytes Block626File(const std::vector<std::u16string>& strings) {
    Bytes file;
    AppendEntry(file, {0, {}}, {0, {}}, {}); // the empty entry real tools write first
    AppendEntry(file, {6, {}}, {626, {}}, StringBlock(strings));
    return file;
}

class TextsTest : public ::testing::Test {
  protected:
    // Texts with a translation file made of `bytes`.
    void UseTranslation(const Bytes& bytes) {
        const fs::path path = dir_.path() / "translation.res";
        WriteAll(path, bytes);
        ASSERT_TRUE(texts_.OpenTranslationFile(path.string()));
    }

    test::TempDir dir_;
    Texts texts_;
};

TEST_F(TextsTest, BuiltInMessagesFillPlaceholders) {
    EXPECT_EQ(msg::ScanComplete, 35); // a number fixed from outside the code
    EXPECT_EQ(texts_.LoadText(10035), kScanComplete);
    EXPECT_EQ(texts_.Msg(msg::ScanComplete, "1234"),
              " Scan Complete. Files with potentially recoverable content: 1234");
    EXPECT_EQ(texts_.Msg(msg::ScanComplete), " Scan Complete. Files with potentially recoverable content: ");
    EXPECT_EQ(texts_.Msg(msg::ExitDuringScan),
              "This will cancel the file scan. Are you sure wish to exit Dorvane?");
}

TEST_F(TextsTest, NegativeMessagesReadProductEntries) {
    EXPECT_EQ(texts_.Msg(-1403), "Dorvane");
    EXPECT_EQ(texts_.Msg(msg::RegistryName), "Dorvane");
    EXPECT_EQ(texts_.Msg(msg::EditionCode), "2");
    EXPECT_EQ(texts_.LoadText(1405), "2");
    EXPECT_EQ(texts_.ProductName(), "Dorvane");
}

TEST_F(TextsTest, UnknownNumbersGiveTheCallersDefault) {
    EXPECT_EQ(texts_.LoadText(9999, "fallback"), "fallback");
    EXPECT_EQ(texts_.LoadText(-5, "fallback"), "fallback");
    EXPECT_EQ(texts_.LoadText(70000, "fallback"), "fallback");
    EXPECT_EQ(texts_.Msg(40000), "");
    EXPECT_EQ(texts_.Msg(std::numeric_limits<int>::min()), "");
    EXPECT_TRUE(texts_.LoadRawData(151).empty()); // 150 is the built-in file-type table
}

TEST_F(TextsTest, PlaceholderSubstitution) {
    UseTranslation(Block626File({
        u"%0 and %0",         // 10000
        u"%s, %s",            // 10001
        u"[%s]",              // 10002
        u"%S %%s stays %0%s", // 10003
    }));
    struct Case {
        int message;
        std::string arg;
        std::string expected;
    } cases[] = {
        {0, "", "Dorvane and Dorvane"},
        {1, "x", "x, x"},
        {2, "", "[]"},
        {2, "%0", "[%0]"},                // the argument is not searched again
        {3, "A", "%S %A stays DorvaneA"}, // case-sensitive; "%0" before "%s"
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts_.Msg(c.message, c.arg), c.expected) << "message " << c.message << " arg " << c.arg;
}

TEST_F(TextsTest, TranslatedProductNameFillsEveryMessage) {
    std::vector<std::u16string> block88(16); // entries 1392..1407
    block88[1403 % 16] = u"Rival";
    Bytes file;
    AppendEntry(file, {6, {}}, {1403 / 16 + 1, {}}, StringBlock(block88));
    UseTranslation(file);
    EXPECT_EQ(texts_.Msg(msg::ProductName), "Rival");
    EXPECT_EQ(texts_.Msg(msg::RegistryName), "Dorvane");
    EXPECT_EQ(texts_.Msg(msg::WindowTitle), "Rival by Velloran");
}

TEST_F(TextsTest, Utf16IsConvertedByHand) {
    const std::u16string odd{0xD800, u'a', 0xFFFF, 0xDC00, 0xD83D, 0xDE00, 0x00E9, 0xD83D};
    UseTranslation(Block626File({odd}));
    // Unpaired surrogates and U+FFFF become "?", a valid pair one code point.
    EXPECT_EQ(texts_.LoadText(10000), "?a??\xF0\x9F\x98\x80\xC3\xA9?");
}

TEST_F(TextsTest, UnreadableTranslationFileChangesNothing) {
    EXPECT_FALSE(texts_.OpenTranslationFile((dir_.path() / "missing.res").string()));
    EXPECT_FALSE(texts_.OpenTranslationFile(dir_.path().string())); // a folder
    EXPECT_EQ(texts_.LoadText(10035), kScanComplete);
}

TEST_F(TextsTest, RawDataIsFoundByNameOrNumber) {
    Bytes file;
    AppendEntry(file, {10, {}}, {0, u"SPLASH"}, {'P', 'N', 'G'});
    AppendEntry(file, {6, {}}, {150, {}}, {'s', 't', 'r'}); // right name, wrong type
    AppendEntry(file, {10, {}}, {150, {}}, {'t', 'b', 'l'});
    AppendEntry(file, {10, {}}, {0, u"#151"}, {'#'}); // written as a name, keyed like ordinal 151
    UseTranslation(file);
    EXPECT_EQ(texts_.LoadRawData("SPLASH"), (Bytes{'P', 'N', 'G'}));
    EXPECT_TRUE(texts_.LoadRawData("splash").empty());
    EXPECT_EQ(texts_.LoadRawData(150), (Bytes{'t', 'b', 'l'}));
    EXPECT_EQ(texts_.LoadRawData(151), (Bytes{'#'}));
    EXPECT_TRUE(texts_.LoadRawData(152).empty()); // nor built in, for now
}

// --- A translation file made by the real resource compiler ---

class RealTranslationFileTest : public TextsTest {
  protected:
    void SetUp() override {
        if (std::string(DORVANE_TEST_RES).empty()) GTEST_SKIP() << "no resource compiler was found";
        res_ = ReadAll(DORVANE_TEST_RES);
        ASSERT_FALSE(res_.empty());
    }
    Bytes res_;
};

TEST_F(RealTranslationFileTest, OverridesItsBlockOnlyAndTheRestFallsThrough) {
    ASSERT_TRUE(texts_.OpenTranslationFile(DORVANE_TEST_RES));
    EXPECT_EQ(texts_.Msg(msg::ScanDrive, "D:\\"), "Analyse von D:\\ ...");
    EXPECT_EQ(texts_.LoadText(10001), "\u00DCbersetzt \U0001F600");
    EXPECT_EQ(texts_.Msg(13), "Wirklich Dorvane beenden? Dorvane!");
    EXPECT_EQ(texts_.Msg(msg::CancelOperationCaption), "Vorgang abbrechen");
    // A gap inside block 626, and block 627 which the file lacks, come from the table.
    EXPECT_EQ(texts_.Msg(msg::EndScanDevice, "X"), "End scan X ...");
    EXPECT_EQ(texts_.Msg(msg::BalloonNotFound), "Did not find the file(s) you were searching for?");
    EXPECT_EQ(texts_.Msg(msg::ScanComplete, "7"),
              " Scan Complete. Files with potentially recoverable content: 7");

    EXPECT_EQ(texts_.LoadRawData(150), (Bytes{'<', 't', 'y', 'p', 'e', 's', '/', '>'}));
    EXPECT_EQ(texts_.LoadRawData("#150"), texts_.LoadRawData(150));
    EXPECT_EQ(texts_.LoadRawData("SPLASH"), (Bytes{'P', 'I', 'C'}));
    EXPECT_TRUE(texts_.LoadRawData(151).empty());
}

// Every prefix of the file, and every byte set to a few hostile values (a header size
// of 0 or beyond the file, data running past the end, string counts past the block):
// lookups end, stay inside the file, and a file that lost its block falls through.
TEST_F(RealTranslationFileTest, DamagedFilesNeverCrashAndFallThrough) {
    // Kept in memory: a few thousand variants are written.
    const int fd = ::memfd_create("damaged.res", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    auto lookUp = [&](const Bytes& bytes) {
        EXPECT_EQ(::ftruncate(fd, 0), 0);
        EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        Texts texts;
        EXPECT_TRUE(texts.OpenTranslationFile(path));
        for (int n = 10001; n < 10040; ++n)
            (void)texts.LoadText(n);
        (void)texts.LoadRawData(150);
        (void)texts.LoadRawData("SPLASH");
        return texts.LoadText(10000);
    };
    for (std::size_t size = 0; size < res_.size(); ++size) {
        const std::string text =
            lookUp(Bytes(res_.begin(), res_.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_TRUE(text == "Analyse von %s ..." || text == "Scan %s ...")
            << "prefix of " << size << " bytes";
    }
    for (std::size_t at = 0; at < res_.size(); ++at) {
        for (const std::uint8_t value : {0x00, 0x03, 0x80, 0xFF}) {
            Bytes bad = res_;
            bad[at] = value;
            EXPECT_FALSE(lookUp(bad).empty()) << "byte " << at << " set to " << int{value};
        }
    }
    ::close(fd);
}

// --- Message libraries ---

// The test libraries copied into a folder under the names given.
class MessageLibraryTest : public TextsTest {
  protected:
    void Place(const char* built, const std::string& name) {
        fs::copy_file(built, dir_.path() / name, fs::copy_options::overwrite_existing);
    }
    bool Find() { return texts_.FindMessageLibrary(dir_.path().string(), "dorvane"); }
};

TEST_F(MessageLibraryTest, FirstLibraryInFolderOrderThatExportsGetMessageWins) {
    Place(DORVANE_TEST_MSGLIB_PLAIN, "dorvane_plain.so"); // loads, but lacks GetMessage
    Place(DORVANE_TEST_MSGLIB_A, "dorvane_a.so");
    Place(DORVANE_TEST_MSGLIB_B, "dorvane-b.so");
    Place(DORVANE_TEST_MSGLIB_A, "other.so");         // another program's name
    Place(DORVANE_TEST_MSGLIB_A, "dorvane_a.so.txt"); // not a library name
    WriteAll(dir_.path() / "dorvane_junk.so", Bytes{'n', 'o', 't', ' ', 'E', 'L', 'F'});
    fs::create_directory(dir_.path() / "dorvane_dir.so");

    std::string expected;
    DIR* d = ::opendir(dir_.path().c_str());
    ASSERT_NE(d, nullptr);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "dorvane_a.so" || name == "dorvane-b.so") {
            expected = name == "dorvane_a.so" ? "library a" : "library b";
            break;
        }
    }
    ::closedir(d);

    ASSERT_TRUE(Find());
    EXPECT_EQ(texts_.LoadText(10001), expected);
}

TEST_F(MessageLibraryTest, LibraryWithoutGetMessageIsNotUsed) {
    Place(DORVANE_TEST_MSGLIB_PLAIN, "dorvane.so");
    EXPECT_FALSE(Find());
    EXPECT_FALSE(texts_.FindMessageLibrary((dir_.path() / "missing").string(), "dorvane"));
    EXPECT_EQ(texts_.LoadText(10035), kScanComplete);
}

TEST_F(MessageLibraryTest, SitsBetweenTranslationFileAndBuiltInTable) {
    Place(DORVANE_TEST_MSGLIB_A, "dorvane.so");
    ASSERT_TRUE(Find());
    EXPECT_EQ(texts_.Msg(msg::ScanComplete, "9"), "library scan complete: 9");
    EXPECT_EQ(texts_.Msg(msg::ScanDrive, "C:\\"), "library 10000");  // no "%s" in it: nothing to fill
    EXPECT_EQ(texts_.Msg(msg::NoDrivesToScan), "No drives to scan"); // empty answer: not found

    UseTranslation(Block626File({u"file 10000"}));
    EXPECT_EQ(texts_.LoadText(10000), "file 10000");
    EXPECT_EQ(texts_.LoadText(10001), "library a"); // empty in the file's block
}

TEST_F(MessageLibraryTest, LongTextIsFetchedAgainWithALargerBuffer) {
    Place(DORVANE_TEST_MSGLIB_A, "dorvane.so");
    ASSERT_TRUE(Find());
    // The same file opened again shares the loaded library, and with it the call record.
    void* handle = ::dlopen((dir_.path() / "dorvane.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    using TakeFn = int (*)(int*, int);
    TakeFn take = nullptr;
    void* symbol = ::dlsym(handle, "TakeRecordedSizes");
    std::memcpy(&take, &symbol, sizeof take);
    ASSERT_NE(take, nullptr);
    int sizes[8] = {};
    take(sizes, 8);

    EXPECT_EQ(texts_.LoadText(10020), std::string(3000, 'x'));
    ASSERT_EQ(take(sizes, 8), 2);
    EXPECT_EQ(sizes[0], 1024);
    EXPECT_EQ(sizes[1], 3001);
    ::dlclose(handle);
}

} // namespace
} // namespace dorvane
