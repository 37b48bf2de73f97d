// dorvane-cli erase: what it asks, what it refuses, and its exit codes.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/CliRun.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::Quote;

// Each refused or unconfirmed erase must leave the image byte for byte as it was; only the final
// run, confirmed by "y" on stdin, may change it.
TEST(CliErase, AsksFirstAndWritesNothingUnlessTold) {
    test::TempDir dir;
    const std::string img = test::FixtureImage("fat12.img", dir.path());
    ASSERT_FALSE(img.empty());
    // The digest taken here is the baseline that every row below, and the confirmed run at the
    // end, is compared against.
    const std::string before = test::FileSha256Hex(img);

    struct Row {
        std::string args;
        int code;
    } unchanged[] = {
        {"erase " + Quote(img), 2},                     // neither --all nor --free
        {"erase --all --free --yes " + Quote(img), 2},  // both
        {"erase --all " + Quote(img), 3},               // no answer on stdin: not confirmed
        {"erase --free --yes " + Quote(img) + ":2", 2}, // no such entry
        {"erase --all --yes " + Quote(img) + "@7", 3},  // no file system says where it ends
    };
    for (const Row& r : unchanged) {
        const test::CliRun run = test::Cli(dir.path(), r.args, true);
        EXPECT_EQ(run.code, r.code) << r.args << "\n" << run.out;
        EXPECT_EQ(test::FileSha256Hex(img), before) << r.args;
    }
    // The same unconfirmed run as in the table, repeated to read what it shows before asking: the
    // prompt and the volume it would erase.
    const test::CliRun asked = test::Cli(dir.path(), "erase --all " + Quote(img), true);
    EXPECT_NE(asked.out.find("Are you sure you want to secure erase ALL data on selected drive? [y/N]"),
              std::string::npos)
        << asked.out;
    EXPECT_NE(asked.out.find("FAT12/16, label \"FLOPPY12\""), std::string::npos) << asked.out;

    // Goes through the shell so "y" can be piped to stdin; stderr is dropped so that out holds
    // only the final stdout line.
    const test::CliRun yes =
        test::Shell("echo y | XDG_CONFIG_HOME=" + Quote((dir.path() / "config").string()) + " " +
                    Quote(DORVANE_CLI) + " erase --free " + Quote(img) + " 2>/dev/null");
    EXPECT_EQ(yes.code, 0);
    EXPECT_EQ(yes.out, "The Free Space on Drive C has been securely cleaned.\n");
    EXPECT_NE(test::FileSha256Hex(img), before);
}

TEST(CliErase, NamesOneVolumeOfADiskAndRefusesWhatItCannotWrite) {
    test::TempDir dir;
    const std::string disk = test::FixtureImage("mbr_disk.img", dir.path());
    ASSERT_FALSE(disk.empty());
    // Naming the whole two-volume disk is refused with exit 2; a volume must be picked by ":N" or
    // "@offset".
    const test::CliRun two = test::Cli(dir.path(), "erase --all --yes " + Quote(disk), true);
    EXPECT_EQ(two.code, 2);
    EXPECT_NE(two.out.find("holds 2 volumes"), std::string::npos) << two.out;

    // Write permission is taken away to check the read-only refusal (exit 3), then given back so
    // that the erase at "@2048" can write.
    fs::permissions(disk, fs::perms::owner_read);
    const test::CliRun readOnly = test::Cli(dir.path(), "erase --free --yes " + Quote(disk) + ":1", true);
    EXPECT_EQ(readOnly.code, 3);
    EXPECT_NE(readOnly.out.find("the image file is read-only"), std::string::npos) << readOnly.out;
    fs::permissions(disk, fs::perms::owner_read | fs::perms::owner_write);

    const std::string before = test::FileSha256Hex(disk);
    const test::CliRun done =
        test::Cli(dir.path(), "erase --all --yes --quiet " + Quote(disk) + "@2048", true);
    EXPECT_EQ(done.code, 0) << done.out;
    EXPECT_NE(test::FileSha256Hex(disk), before);
    // An offset of 1048576 bytes is sector 2048 × 512, the volume just erased; its label must
    // still read PART1.
    const test::CliRun label = test::Shell("blkid -p -o value -s LABEL --offset 1048576 " + Quote(disk));
    EXPECT_EQ(label.out, "PART1\n");
}

} // namespace
} // namespace dorvane
