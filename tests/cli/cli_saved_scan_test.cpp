// Saved scans from the outside: scan once with --save, then list, preview and recover from
// the file; the files come back as recovering straight after the scan gives them, and only
// from the source that was scanned.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/CliRun.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::CliRun;
using test::Quote;

// Every file below dir: its path from dir and the SHA-256 of its bytes.
std::map<std::string, std::string> TreeSha(const fs::path& dir) {
    std::map<std::string, std::string> m;
    if (!fs::exists(dir)) return m;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        m[fs::relative(e.path(), dir).string()] = test::Sha256Hex(ss.str());
    }
    return m;
}

// The sha256 of the manifest's files that a perfect recovery gives back.
std::vector<std::string> ManifestShas(const std::string& name) {
    std::vector<std::string> v;
    std::ifstream in(test::FixturePath(name));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string path, size, sha;
        std::getline(ls, path, '\t');
        std::getline(ls, size, '\t');
        std::getline(ls, sha, '\t');
        if (sha != "-") v.push_back(sha);
    }
    return v;
}

struct RoundTrip {
    const char* image;
    const char* manifest;
    const char* mode;
};

class SavedScanRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SavedScanRoundTrip, RecoveringFromTheFileGivesWhatRecoveringAfterTheScanGives) {
    const RoundTrip& c = GetParam();
    test::TempDir tmp;
    const std::string img = test::FixtureImage(c.image, tmp.path());
    ASSERT_FALSE(img.empty());
    const std::string mode = std::string(" --mode ") + c.mode + " ";
    const fs::path direct = tmp.path() / "direct", reopened = tmp.path() / "reopened";
    const std::string saved = (tmp.path() / "scan.dvs").string();

    const CliRun a =
        Cli(tmp.path(), "recover -q -y --all" + mode + "-o " + Quote(direct.string()) + " " + Quote(img));
    ASSERT_TRUE(a.code == 0 || a.code == 1 || a.code == 3) << a.out;
    const CliRun list =
        Cli(tmp.path(), "scan -q --json" + mode + "--save " + Quote(saved) + " " + Quote(img));
    ASSERT_TRUE(list.code == 0 || list.code == 1) << list.out;
    // Listing the file reads no disk and lists the same.
    EXPECT_EQ(Cli(tmp.path(), "scan -q --json --open " + Quote(saved)).out, list.out);
    const CliRun b =
        Cli(tmp.path(), "recover -q -y --all -o " + Quote(reopened.string()) + " --open " + Quote(saved));
    EXPECT_EQ(b.code, a.code) << b.out;

    const auto want = TreeSha(direct), got = TreeSha(reopened);
    EXPECT_EQ(got, want);
    if (!want.empty()) {
        // Chosen by name, the file is read only for the records that name matches: the
        // same files all the same, the name in other letter case.
        std::string name = fs::path(want.begin()->first).filename().string();
        for (char& ch : name)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const fs::path one = tmp.path() / "one", oneAgain = tmp.path() / "one-again";
        const std::string pick = " --name " + Quote(name) + " ";
        const CliRun d =
            Cli(tmp.path(), "recover -q -y" + mode + pick + "-o " + Quote(one.string()) + " " + Quote(img));
        const CliRun e = Cli(tmp.path(), "recover -q -y" + pick + "-o " + Quote(oneAgain.string()) +
                                             " --open " + Quote(saved));
        EXPECT_EQ(e.code, d.code) << e.out;
        EXPECT_FALSE(TreeSha(one).empty()) << name;
        EXPECT_EQ(TreeSha(oneAgain), TreeSha(one)) << name;
    }
    // And they are the originals, where the scan mode can give them back.
    std::size_t originals = 0;
    for (const std::string& sha : ManifestShas(c.manifest))
        for (const auto& [path, s] : got)
            if (s == sha) {
                ++originals;
                break;
            }
    if (!want.empty() && std::string(c.mode) != "smart") {
        EXPECT_GT(originals, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SavedScanRoundTrip,
                         ::testing::Values(RoundTrip{"fat12.img", "fat12.manifest.tsv", "default"},
                                           RoundTrip{"fat16.img", "fat16.manifest.tsv", "default"},
                                           RoundTrip{"fat16.img", "fat16.manifest.tsv", "deep"},
                                           RoundTrip{"fat32.img", "fat32.manifest.tsv", "default"},
                                           RoundTrip{"fat32.img", "fat32.manifest.tsv", "raw"},
                                           RoundTrip{"ntfs.img", "ntfs.manifest.tsv", "default"},
                                           RoundTrip{"ntfs.img", "ntfs.manifest.tsv", "deep"},
                                           RoundTrip{"ntfs.img", "ntfs.manifest.tsv", "raw"},
                                           RoundTrip{"ntfs_quickformat.img", "ntfs_quickformat.manifest.tsv",
                                                     "raw"},
                                           RoundTrip{"carve_fat32.img", "carve_fat32.manifest.tsv", "smart"},
                                           RoundTrip{"carve_ntfs.img", "carve_ntfs.manifest.tsv", "smart"},
                                           RoundTrip{"mbr_disk.img", "mbr_disk.p1.manifest.tsv", "default"}),
                         [](const auto& param) {
                             std::string n = std::string(param.param.image) + "_" + param.param.mode;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(SavedScan, AChangedOrMissingSourceIsNamedAndRefusedAndAMovedOneIsFound) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("fat16.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const std::string saved = (tmp.path() / "scan.dvs").string();
    ASSERT_EQ(Cli(tmp.path(), "scan -q --save " + Quote(saved) + " " + Quote(img)).code, 0);
    // Never over an existing file.
    const CliRun again = Cli(tmp.path(), "scan -q --save " + Quote(saved) + " " + Quote(img), true);
    EXPECT_NE(again.code, 0);
    EXPECT_NE(again.out.find("exists"), std::string::npos) << again.out;

    const std::string out = (tmp.path() / "out").string();
    const std::string recover = "recover -q -y --all -o " + Quote(out) + " --open " + Quote(saved);

    // Moved: refused by its old path, found again by its new one.
    const std::string moved = (tmp.path() / "moved.img").string();
    fs::rename(img, moved);
    CliRun r = Cli(tmp.path(), recover, true);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find(img), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out));
    r = Cli(tmp.path(), recover + " --source " + Quote(moved), true);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(TreeSha(out).empty());

    // A link to the same image is the same image.
    fs::create_symlink(moved, img);
    EXPECT_EQ(Cli(tmp.path(), "preview -q --hex --name '*' --open " + Quote(saved)).code, 0);
    fs::remove(img);

    // Changed: one byte of its boot sector.
    fs::copy_file(moved, img);
    {
        std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(3);
        f.put('X');
    }
    r = Cli(tmp.path(), "preview -q --name '*' --open " + Quote(saved), true);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find("changed since the scan"), std::string::npos) << r.out;
    // Another image given in its place is none of the sources.
    r = Cli(tmp.path(), "preview -q --name '*' --open " + Quote(saved) + " --source " + Quote(img), true);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find("none of the sources"), std::string::npos) << r.out;
}

// Targets are optional beside --open: a repeatable option must still take one value each
// time, or the image after it is taken for a second value.
TEST(SavedScan, ARepeatableOptionLeavesTheTargetATarget) {
    test::TempDir tmp;
    const std::string img = Quote(test::FixtureImage("fat16.img", tmp.path()));
    const std::string out = Quote((tmp.path() / "out").string());
    for (const std::string& args :
         {"preview -q --hex --name '*' " + img, "preview -q --hex --name nothing.txt --name '*' " + img,
          "recover -q -y -o " + out + " --name '*.TXT' --name '*.txt' " + img,
          "scan -q --folder 'C:\\' " + img}) {
        const CliRun r = Cli(tmp.path(), args, true);
        EXPECT_EQ(r.code, 0) << args << "\n" << r.out;
        EXPECT_EQ(r.out.find("name what to scan"), std::string::npos) << args << "\n" << r.out;
    }
    // Neither targets nor --open: said so.
    const CliRun none = Cli(tmp.path(), "preview -q --name '*'", true);
    EXPECT_EQ(none.code, 2);
    EXPECT_NE(none.out.find("--open"), std::string::npos) << none.out;
}

TEST(SavedScan, BadFilesGiveAClearError) {
    test::TempDir tmp;
    const fs::path junk = tmp.path() / "junk.dvs";
    std::ofstream(junk) << "this is no database at all, just some words that go on for a while";
    const fs::path empty = tmp.path() / "empty.dvs";
    std::ofstream{empty};
    for (const fs::path& p : {junk, empty, tmp.path() / "missing.dvs"}) {
        const CliRun r = Cli(tmp.path(), "scan --open " + Quote(p.string()), true);
        EXPECT_EQ(r.code, 2) << p;
        EXPECT_NE(r.out.find(p.string()), std::string::npos) << r.out;
    }
}

} // namespace
} // namespace dorvane
