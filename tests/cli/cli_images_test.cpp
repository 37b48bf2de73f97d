// Image containers from the command line: a scan lists what the raw image it was made
// from lists, and a recovery gives back the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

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
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        files.emplace_back(fs::relative(e.path(), out).string(), test::Sha256Hex(ss.str()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CliImages, ContainersScanAndRecoverAsTheirRawImage) {
    struct Case {
        const char* raw;
        std::vector<const char*> pieces;
    };
    const Case cases[] = {
        {"fat12.img", {"fat12.E01"}},
        {"fat12.img", {"fat12.vhd"}},
        {"mbr_disk.img", {"mbr_disk.vmdk"}},
        {"mbr_disk.img",
         {"mbr_disk.split.001", "mbr_disk.split.002", "mbr_disk.split.003", "mbr_disk.split.004"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces[0]);
        test::TempDir tmp;
        const std::string raw = test::FixtureImage(c.raw, tmp.path());
        ASSERT_FALSE(raw.empty());
        std::string image;
        for (const char* piece : c.pieces) {
            const std::string path = test::FixtureImage(piece, tmp.path());
            ASSERT_FALSE(path.empty()) << piece;
            if (image.empty()) image = path;
        }
        const CliRun want = Cli(tmp.path(), "scan -q --json " + Quote(raw));
        const CliRun got = Cli(tmp.path(), "scan -q --json " + Quote(image));
        ASSERT_EQ(want.code, 0);
        EXPECT_EQ(got.code, 0);
        EXPECT_EQ(got.out, want.out);

        const fs::path fromRaw = tmp.path() / "raw", fromImage = tmp.path() / "image";
        ASSERT_EQ(
            Cli(tmp.path(), "recover -q -y --all -o " + Quote(fromRaw.string()) + " " + Quote(raw)).code, 0);
        EXPECT_EQ(
            Cli(tmp.path(), "recover -q -y --all -o " + Quote(fromImage.string()) + " " + Quote(image)).code,
            0);
        const auto files = Recovered(fromImage);
        EXPECT_FALSE(files.empty());
        EXPECT_EQ(files, Recovered(fromRaw));
    }
}

} // namespace
} // namespace dorvane
