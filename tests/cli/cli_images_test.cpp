// Image containers from the command line: a scan lists what the raw image it was made
// from lists, and a recovery gives back the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "fat/FatTestImage.h"
#include "support/CliRun.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::CliRun;
using test::Quote;

// Every recovered file under out as (path below out, sha256), sorted.
std::vector<std::pair<std::string, std::string>> Recovered(const fs::path& out) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (!e.is_regular_file()) continue;
        files.emplace_back(fs::relative(e.path(), out).string(), test::FileSha256Hex(e.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Container {
    const char* raw;
    std::vector<const char*> pieces;
};

void PrintTo(const Container& c, std::ostream* os) {
    *os << c.pieces[0];
}

class CliContainers : public testing::TestWithParam<Container> {};

// Every scan mode reads the disk inside the container, not the container's file: the same
// listing, the same exit code, the same preview, and a recovery of the same files with the
// same bytes.
TEST_P(CliContainers, EveryModeListsAndRecoversAsTheRawImage) {
    const Container& c = GetParam();
    test::TempDir tmp;
    const std::string raw = test::FixtureImage(c.raw, tmp.path());
    ASSERT_FALSE(raw.empty());
    std::string image;
    for (const char* piece : c.pieces) {
        const std::string path = test::FixtureImage(piece, tmp.path());
        ASSERT_FALSE(path.empty()) << piece;
        if (image.empty()) image = path;
    }
    for (const char* mode : {"default", "deep", "raw", "smart"}) {
        SCOPED_TRACE(mode);
        const std::string scan = std::string("scan -q --json --mode ") + mode + " ";
        const CliRun want = Cli(tmp.path(), scan + Quote(raw));
        const CliRun got = Cli(tmp.path(), scan + Quote(image));
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.out, want.out);
        const std::string preview = std::string("preview -q --hex --name '*' --mode ") + mode + " ";
        EXPECT_EQ(Cli(tmp.path(), preview + Quote(image)).out, Cli(tmp.path(), preview + Quote(raw)).out);

        const fs::path fromRaw = tmp.path() / mode / "raw", fromImage = tmp.path() / mode / "image";
        const std::string recover = std::string("recover -q -y --all --mode ") + mode + " -o ";
        const CliRun wantRecovery = Cli(tmp.path(), recover + Quote(fromRaw.string()) + " " + Quote(raw));
        const CliRun gotRecovery = Cli(tmp.path(), recover + Quote(fromImage.string()) + " " + Quote(image));
        EXPECT_EQ(gotRecovery.code, wantRecovery.code);
        EXPECT_EQ(gotRecovery.out, wantRecovery.out);
        if (!fs::exists(fromRaw)) continue; // this mode finds nothing on this volume
        const auto files = Recovered(fromImage);
        EXPECT_FALSE(files.empty());
        EXPECT_EQ(files, Recovered(fromRaw));
    }
}

INSTANTIATE_TEST_SUITE_P(Images, CliContainers,
                         testing::Values(Container{"fat12.img", {"fat12.E01"}},
                                         Container{"fat12.img", {"fat12.vhd"}},
                                         Container{"mbr_disk.img", {"mbr_disk.E01"}},
                                         Container{"mbr_disk.img", {"mbr_disk.vhd"}},
                                         Container{"mbr_disk.img", {"mbr_disk.vmdk"}},
                                         Container{"mbr_disk.img",
                                                   {"mbr_disk.split.001", "mbr_disk.split.002",
                                                    "mbr_disk.split.003", "mbr_disk.split.004"}}),
                         [](const testing::TestParamInfo<Container>& param) {
                             std::string name = param.param.pieces[0];
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// 128 KiB clusters are stored as the shift 0xF8 (256 sectors): the Default scan and the
// DeepScan read the same geometry and give every deleted file back byte for byte.
TEST(CliImages, NtfsOf128KiBClustersRecoversExactlyInDefaultAndDeepScan) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("ntfs_128k.img", tmp.path());
    ASSERT_FALSE(img.empty());
    std::map<std::string, std::string> want, deleted; // path below the target -> sha256
    for (const test::ManifestRow& row : test::LoadManifest("ntfs_128k")) {
        if (row.Folder() || row.overwritten != "no") continue;
        want[row.path.substr(1)] = row.sha256;
        if (row.state == "deleted") deleted[row.path.substr(1)] = row.sha256;
    }
    ASSERT_EQ(deleted.size(), 4u);
    for (const char* mode : {"default", "deep"}) {
        SCOPED_TRACE(mode);
        const fs::path out = tmp.path() / mode;
        const CliRun r = Cli(tmp.path(), std::string("recover -q -y --all --mode ") + mode + " -o " +
                                             Quote(out.string()) + " " + Quote(img));
        EXPECT_EQ(r.code, 0);
        std::size_t found = 0;
        for (const auto& [path, sha] : Recovered(out)) {
            ASSERT_TRUE(want.count(path)) << path;
            EXPECT_EQ(sha, want[path]) << path;
            found += deleted.count(path);
        }
        EXPECT_EQ(found, deleted.size());
    }
}

// Name, size, condition and record of each listed file: what a volume gives whatever
// letter it is listed under.
std::vector<std::string> Files(const std::string& json) {
    std::vector<std::string> files;
    for (const auto& f : nlohmann::json::parse(json))
        files.push_back(f["name"].get<std::string>() + " " + std::to_string(f["size"].get<std::int64_t>()) +
                        " " + f["condition"].get<std::string>() + " " +
                        std::to_string(f["record_id"].get<std::int64_t>()));
    return files;
}

// One entry of a disk image, one volume from an offset, and a source named twice.
TEST(CliImages, TargetsNameEntriesOffsetsAndEachSourceOnce) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("mbr_disk.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const auto scan = [&](const std::string& targets) {
        return Cli(tmp.path(), "scan -q --json " + targets);
    };
    const CliRun whole = scan(Quote(img));
    const CliRun fat = scan(Quote(img + ":1"));
    const CliRun ntfs = scan(Quote(img + ":2"));
    ASSERT_EQ(whole.code, 0);
    ASSERT_EQ(fat.code, 0);
    ASSERT_EQ(ntfs.code, 0);
    const auto all = nlohmann::json::parse(whole.out);
    const auto p1 = nlohmann::json::parse(fat.out);
    const auto p2 = nlohmann::json::parse(ntfs.out);
    ASSERT_FALSE(p1.empty());
    ASSERT_FALSE(p2.empty());
    EXPECT_EQ(p1.size() + p2.size(), all.size());
    for (const auto& f : p1)
        EXPECT_EQ(f["source_name"], "fat32");
    for (const auto& f : p2)
        EXPECT_EQ(f["source_name"], "ntfs");

    // The NTFS partition starts at sector 104448, byte 53477376.
    EXPECT_EQ(Files(scan(Quote(img + "@104448")).out), Files(ntfs.out));
    EXPECT_EQ(Files(scan(Quote(img + "@53477376b")).out), Files(ntfs.out));

    // Named twice, through another path, a hard link, or as its own entry: listed once.
    const fs::path link = tmp.path() / "link.img";
    fs::create_hard_link(img, link);
    const std::string again = Quote(img) + " " + Quote((tmp.path() / "." / "mbr_disk.img").string()) + " " +
                              Quote(link.string()) + " " + Quote(img + ":1") + " " + Quote(img + "@2048");
    EXPECT_EQ(scan(again).out, whole.out);

    // Every malformed form is bad usage, and nothing is scanned.
    for (const std::string bad : {":9", ":0", ":x", "@1x", "@", "@999999999", "@99999999999b"}) {
        const CliRun r = Cli(tmp.path(), "scan " + Quote(img + bad) + " " + Quote(img), true);
        EXPECT_EQ(r.code, 2) << bad << "\n" << r.out;
        EXPECT_EQ(r.out.find("Scan "), std::string::npos) << bad;
    }
    const CliRun drives = Cli(tmp.path(), "drives --no-devices --json --image " + Quote(img));
    const auto list = nlohmann::json::parse(drives.out);
    ASSERT_EQ(list.size(), 4u);
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i]["entry"], i + 1);
}

} // namespace
} // namespace dorvane
