// A partition whose table entry was deleted: its volume lies inside an unallocated
// stretch, and a RawScan of that stretch gives its deleted files back byte-exact.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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

std::set<std::string> RecoveredShas(const fs::path& out) {
    std::set<std::string> shas;
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) shas.insert(test::FileSha256Hex(e.path()));
    return shas;
}

TEST(CliLostVolume, ARawScanOfTheStretchRecoversTheDeletedPartitionsFiles) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("mbr_disk.img", tmp.path());
    ASSERT_FALSE(img.empty());
    {
        // The NTFS partition's entry (the second of the table) cleared, as fdisk leaves it.
        std::fstream f(img, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(462);
        const char zeros[16] = {};
        f.write(zeros, sizeof zeros);
    }
    const CliRun drives = Cli(tmp.path(), "drives --no-devices -i " + Quote(img));
    ASSERT_EQ(drives.code, 0) << drives.out;
    EXPECT_NE(drives.out.find("    2 Unallocated"), std::string::npos) << drives.out;

    // The volume starts 10 MiB into the stretch: its data lies where its own $MFT says.
    const fs::path out = tmp.path() / "out";
    const CliRun r = Cli(tmp.path(), "recover -q --mode raw --tune 0 --all -o " + Quote(out.string()) + " " +
                                         Quote(img + ":2"));
    ASSERT_EQ(r.code, 0) << r.out;
    const std::set<std::string> got = RecoveredShas(out);
    int checked = 0;
    for (const test::ManifestRow& row : test::LoadManifest("mbr_disk.p2")) {
        if (row.state != "deleted" || row.Folder() || row.overwritten != "no" || row.size == 0) continue;
        EXPECT_TRUE(got.count(row.sha256)) << row.path;
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

} // namespace
} // namespace dorvane
