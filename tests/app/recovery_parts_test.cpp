// The pieces recovery is built from: safe names, the output sinks, the target-folder box.

#include "app/Recovery.h"
#include "app/SafeName.h"
#include "app/Settings.h"
#include "app/TargetFolder.h"
#include "base/MessageIds.h"
#include "base/Texts.h"
#include "engine/FileSink.h"
#include "engine/FileTimes.h"
#include "engine/MemorySink.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Each pair is an input and its expected SafeComponent output. Separators, NUL and control bytes
// become "_". The bare "." and ".." become "_" and "__", while "..." and a leading dot are kept. A
// byte that is not valid UTF-8 becomes the three bytes of the replacement character, so the output
// stays printable UTF-8.
TEST(SafeName, Components) {
    // The string is built with an explicit length of 3 because a plain "a\0b" literal would end at
    // the NUL, and the case would then only test "a".
    const std::string nul("a\0b", 3);
    const std::pair<std::string, std::string> cases[] = {
        {"letter.doc", "letter.doc"},
        {".", "_"},
        {"..", "__"},
        {"...", "..."},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {nul, "a_b"},
        {"", ""},
        {".hidden", ".hidden"},
        {"日本.txt", "日本.txt"},
        {"\x1B[2J\x07.txt", "_[2J_.txt"}, // terminal controls are no part of a file name
        {"csi\xC2\x9B"
         "31m\xC2\xA0.txt",
         "csi_31m\xC2\xA0.txt"},                // C1 too; U+00A0 is a character
        {"bad\xFF.txt", "bad\xEF\xBF\xBD.txt"}, // names stay UTF-8, so a report can name them
    };
    // The input is streamed into the failure message so that a failing case names itself.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SafeComponent(in), out) << in;
}

TEST(SafeName, LongNamesKeepTheirExtensionAndWholeCharacters) {
    // Worked cut: a 300-byte stem plus ".jpg" is 304 bytes. The expected result keeps 251 stem
    // bytes, so stem and extension together are 255 bytes.
    const std::string jpg = SafeComponent(std::string(300, 'x') + ".jpg");
    EXPECT_EQ(jpg, std::string(251, 'x') + ".jpg");

    // 2-byte characters: the cut never splits one.
    std::string umlauts;
    // 200 two-byte characters make a 400-byte stem.
    for (int i = 0; i < 200; ++i)
        umlauts += "\xC3\xA4";
    const std::string cut = SafeComponent(umlauts + ".txt");
    // 250 stem bytes (125 whole characters) plus ".txt" is 254 bytes. Keeping 251 bytes would end
    // inside a character, so the cut steps back one byte and the name comes out one byte short of
    // 255.
    EXPECT_EQ(cut, umlauts.substr(0, 250) + ".txt");

    // An extension too long to keep is cut with the stem.
    const std::string hugeExt = SafeComponent("a." + std::string(299, 'e'));
    // Here the extension alone is longer than the limit, so the whole name is capped, and only the
    // leading "a." of its shape survives.
    EXPECT_EQ(hugeExt.size(), kMaxNameBytes);
    EXPECT_EQ(hugeExt.substr(0, 2), "a.");

    // The number goes between the stem and the last extension. A name without a dot gets the
    // number at its end.
    EXPECT_EQ(NumberedName("letter.doc", 1), "letter(1).doc");
    EXPECT_EQ(NumberedName("README", 12), "README(12)");
    // Numbering a name that is already 255 bytes long takes the three bytes of "(3)" from the
    // stem: 248 + 3 + 4 = 255.
    EXPECT_EQ(NumberedName(jpg, 3), std::string(248, 'x') + "(3).jpg");
}

TEST(SafeName, FolderComponents) {
    // Neither the drive prefix nor the trailing separator yields a component.
    EXPECT_THAT(FolderComponents("C:\\Docs\\Old\\"), ElementsAre("Docs", "Old"));
    EXPECT_THAT(FolderComponents("C:\\"), ElementsAre());
    EXPECT_THAT(FolderComponents(""), ElementsAre());
    // The empty component from the doubled separator is dropped. "." and ".." are renamed rather
    // than resolved, and the forward slash inside "a/b" is treated as a character, not a
    // separator.
    EXPECT_THAT(FolderComponents("C:\\..\\.\\\\a/b\\"), ElementsAre("__", "_", "a_b"));
    std::string deep = "C:\\";
    for (int i = 0; i < 1000; ++i)
        deep += "d\\";
    // 1000 nested folders are cut to kMaxFolderDepth components, which bounds how deep the
    // recovered output can nest.
    EXPECT_EQ(FolderComponents(deep).size(), kMaxFolderDepth);
}

TEST(Sinks, FileSinkReportsAFullDisk) {
    // Buffered or not, bytes that /dev/full refuses end as a failure, never as success.
    for (const std::size_t bufferSize : {std::size_t{0}, std::size_t{64}}) {
        // /dev/full accepts the open but answers every write with ENOSPC, so no real disk has to
        // fill up.
        const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<std::uint8_t> buffer(bufferSize);
        std::vector<std::int64_t> heard;
        FileSink sink(fd, buffer, [&](std::int64_t n) { heard.push_back(n); });
        const bool first = sink.Write("0123456789", 10);
        // With no buffer, the write goes straight to the device and fails. With 64 bytes, the 10
        // bytes only fill the buffer, so Write succeeds and the failure surfaces at Flush.
        EXPECT_EQ(first, bufferSize > 0) << bufferSize;
        EXPECT_FALSE(sink.Flush());
        // The failure is kept as an errno value and stays set, so the next Write fails at once and
        // no byte counts as on disk.
        EXPECT_EQ(sink.Error(), ENOSPC);
        EXPECT_FALSE(sink.Write("x", 1));
        EXPECT_EQ(sink.OnDisk(), 0);
        // The progress callback is expected to have been called at least once, even though nothing
        // reached the disk.
        EXPECT_FALSE(heard.empty());
        ::close(fd);
    }
}

TEST(Sinks, FileSinkKeepsOrderAcrossBufferedAndDirectWrites) {
    test::TempDir tmp;
    const fs::path p = tmp.path() / "f";
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // An 8-byte buffer makes the parts alternate between fitting, overflowing and being larger
    // than the buffer. The 14-byte "hijklmnopqrstu" has to follow the 7 buffered bytes, not
    // overtake them.
    std::vector<std::uint8_t> buffer(8);
    std::string expected;
    {
        FileSink sink(fd, buffer);
        for (const std::string part : {"ab", "cdefg", "hijklmnopqrstu", "v", "wxyz0123", "4"}) {
            ASSERT_TRUE(sink.Write(part.data(), part.size()));
            expected += part;
        }
        // Written counts every accepted byte, 31 here, whether it is still buffered or not.
        EXPECT_EQ(sink.Written(), static_cast<std::int64_t>(expected.size()));
        // Flush runs while the sink is alive, before the scope ends and before the descriptor is
        // closed.
        EXPECT_TRUE(sink.Flush());
    }
    ::close(fd);
    std::ifstream in(p);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
}

TEST(Sinks, MemorySinkStopsAtItsLimit) {
    MemorySink sink(5);
    EXPECT_TRUE(sink.Write("abc", 3));
    // Only "de" fits in the two free bytes. The call reports false, yet the Data check shows the
    // fitting part was kept.
    EXPECT_FALSE(sink.Write("defg", 4));
    EXPECT_FALSE(sink.Write("h", 1));
    EXPECT_EQ(std::string(sink.Data().begin(), sink.Data().end()), "abcde");
    // Written stops at the limit, not at the 8 bytes that were offered.
    EXPECT_EQ(sink.Written(), 5);
    EXPECT_TRUE(sink.Truncated());
}

TEST(FileTimes, LocalDateTimeToUtc) {
    // 2009-07-06 12:00:00.250 local at UTC+2
    const auto t = LocalDateTimeToUtc(40000.5 + 0.25 / 86400, 7200);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->tv_sec, 1246874400);
    EXPECT_EQ(t->tv_nsec, 250000000);
    // No recorded date, or nonsense from a damaged record: leave the time alone.
    for (const double bad : {0.0, -3.0, 1e300, std::nan("")})
        EXPECT_FALSE(LocalDateTimeToUtc(bad, 0)) << bad;
}

TEST(FileTimes, SetWriteTimeGivesTheSystemsRefusal) {
    test::TempDir dir;
    const std::string path = (dir.path() / "f").string();
    std::ofstream(path) << "x";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Returns an errno-style code, with 0 meaning the time was set.
    EXPECT_EQ(SetWriteTime(fd, 40000.5, 0), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1246881600); // 2009-07-06 12:00 UTC
    EXPECT_EQ(SetWriteTime(fd, 0.0, 0), 0);   // nothing recorded: nothing to set, no failure
    ::close(fd);
    // A bad descriptor comes back as the system's EBADF rather than as an exception.
    EXPECT_EQ(SetWriteTime(-1, 40000.5, 0), EBADF);
}

// Records the text of each question and warning so the test can compare them with the catalogue
// messages. Every question must carry the Question icon.
class BoxPrompts final : public RecoveryPrompts {
  public:
    bool AskYesNo(const std::string& text, const std::string&, PromptIcon icon) override {
        asked.push_back(text);
        EXPECT_EQ(icon, PromptIcon::Question);
        return answer;
    }
    void Warn(const std::string& text, const std::string&) override { warned.push_back(text); }
    // Returned by every AskYesNo call, so one case answers all of its questions alike.
    bool answer = false;
    std::vector<std::string> asked, warned;
};

TEST(TargetFolder, BoxRules) {
    test::TempDir tmp;
    const std::string stored = tmp.path().string();
    const std::string picked = (tmp.path() / "picked").string();
    fs::create_directories(picked);
    std::ofstream(tmp.path() / "file") << "x";
    Texts texts;
    const std::string question = texts.Msg(msg::CreatePathQuestion);
    const std::string failed = texts.Msg(msg::CreatePathFailed);

    // typed is what the box holds when it loses focus, and lastPicked is a folder chosen earlier.
    // shown is the text expected back and in the settings. The three flags record whether a
    // question, a warning and a save happened.
    struct Case {
        std::string typed, lastPicked;
        bool answer;
        std::string shown;
        bool asked, warned, saved;
    };
    const std::string fresh = (tmp.path() / "new" / "deep").string();
    // The last row cannot be made because "file" is a regular file, so creating "sub" under it
    // fails, the warning follows the Yes, and the stored folder returns.
    const Case cases[] = {
        {stored, "", true, stored, false, false, false},                          // unchanged: nothing saved
        {picked, "", true, picked, false, false, true},                           // existing folder is taken
        {fresh, "", true, fresh, true, false, true},                              // made on Yes
        {(tmp.path() / "no").string(), picked, false, picked, true, false, true}, // No: the picked one
        {(tmp.path() / "no").string(), "", false, stored, true, false, false},    // No: the stored one
        {(tmp.path() / "file" / "sub").string(), "", true, stored, true, true, false}, // cannot be made
    };
    for (const Case& c : cases) {
        TProgramSettings settings;
        int reloads = 0, saves = 0;
        // The reload hook puts the stored folder into the settings, and every case expects exactly
        // one reload. Each comparison therefore starts from that saved value, and only a real
        // change leads to a save.
        TargetFolderHooks hooks{[&](TProgramSettings& s) {
                                    ++reloads;
                                    s.targetFolder = stored;
                                },
                                [&](const TProgramSettings&) { ++saves; }};
        BoxPrompts prompts;
        prompts.answer = c.answer;
        EXPECT_EQ(TargetFolderLostFocus(c.typed, c.lastPicked, settings, texts, prompts, hooks), c.shown)
            << c.typed;
        EXPECT_EQ(settings.targetFolder, c.shown);
        EXPECT_EQ(reloads, 1);
        EXPECT_EQ(saves, c.saved ? 1 : 0) << c.typed;
        EXPECT_EQ(prompts.asked, c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(prompts.warned, c.warned ? std::vector<std::string>{failed} : std::vector<std::string>{});
    }
    // Only the Yes case made its nested folders. The No answers left "no" uncreated.
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_FALSE(fs::exists(tmp.path() / "no"));
}

} // namespace
} // namespace dorvane
