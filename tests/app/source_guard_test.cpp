// The guard finds a source by device and inode: through a hard link, a symlink, "..", a
// FUSE mount naming the image by another path, or a loop device over it. The mount table
// and sysfs are described here, with the temporary folder's own file system standing for
// the mounted volume, so no root is needed; tests/cli/cli_guard_test.cpp mounts for real.

#include "app/OutputFile.h"
#include "app/SourceGuard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace dorvane {
namespace {

namespace fs = std::filesystem;

class SourceGuardTest : public ::testing::Test {
  protected:
    SourceGuardTest() {
        std::ofstream(image) << "a disk";
        fs::create_hard_link(image, link);
        fs::create_directories(tmp.path() / "elsewhere");
        fs::create_symlink(image, tmp.path() / "elsewhere" / "named.img");
        struct stat st {};
        ::stat(tmp.path().c_str(), &st);
        fsDev = fmt::format("{}:{}", ::major(st.st_dev), ::minor(st.st_dev));
    }
    // A table with one mount of the temporary folder's file system, reading source.
    MountTable Mounted(const std::string& fsType, const std::string& source) const {
        return MountTable::Parse(fmt::format("45 27 {} / {} rw,relatime - {} {} rw\n", fsDev,
                                             (tmp.path() / "mnt").string(), fsType, source));
    }

    test::TempDir tmp;
    fs::path image = tmp.path() / "disk.img";
    fs::path link = tmp.path() / "link.img";
    std::string fsDev;
};

TEST_F(SourceGuardTest, TheSourceItselfByAnyName) {
    SourceGuard guard(MountTable::Parse(""), (tmp.path() / "nosys").string());
    guard.AddSource(image.string());
    for (const fs::path& p : {image, link, tmp.path() / "elsewhere" / "named.img",
                              tmp.path() / "elsewhere" / ".." / "disk.img"}) {
        const auto touch = guard.Touches(p.string());
        ASSERT_TRUE(touch) << p;
        EXPECT_TRUE(touch->itself);
        EXPECT_EQ(touch->source, image.string());
    }
    // Nothing mounted from it: its neighbours and new files beside it are fine.
    EXPECT_FALSE(guard.Touches((tmp.path() / "out" / "a" / "b.txt").string()));
    EXPECT_FALSE(guard.Touches((tmp.path() / "elsewhere").string()));
}

TEST_F(SourceGuardTest, AVolumeMountedFromTheImageThroughAnotherPath) {
    // ntfs-3g names the file it was given: here the hard link, and a symlink to the image.
    for (const fs::path& named : {link, tmp.path() / "elsewhere" / "named.img"}) {
        SourceGuard guard(Mounted("fuseblk", named.string()), (tmp.path() / "nosys").string());
        guard.AddSource(image.string());
        for (const fs::path& out : {tmp.path() / "out", tmp.path() / "out" / "new" / "deeper",
                                    tmp.path() / "elsewhere", tmp.path() / "elsewhere" / ".." / "out"}) {
            const auto touch = guard.Touches(out.string());
            ASSERT_TRUE(touch) << named << " " << out;
            EXPECT_FALSE(touch->itself);
            EXPECT_EQ(touch->mountPoint, (tmp.path() / "mnt").string());
            EXPECT_EQ(touch->Text(), "lies in " + (tmp.path() / "mnt").string() +
                                         ", a mounted volume of the source " + image.string());
        }
        const int fd = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY);
        EXPECT_TRUE(guard.TouchesFd(fd));
        ::close(fd);
    }
    // A mount of some other file is no business of this source.
    std::ofstream(tmp.path() / "other.img") << "another disk";
    SourceGuard other(Mounted("fuseblk", (tmp.path() / "other.img").string()),
                      (tmp.path() / "nosys").string());
    other.AddSource(image.string());
    EXPECT_FALSE(other.Touches((tmp.path() / "out").string()));
}

// Recovery checks each folder as it makes it: whatever the path said, the file system the
// file would land on is the one that counts.
TEST_F(SourceGuardTest, NoFileIsMadeInAVolumeOfTheSource) {
    auto guard =
        std::make_shared<SourceGuard>(Mounted("fuseblk", link.string()), (tmp.path() / "nosys").string());
    guard->AddSource(image.string());
    OutputFiles outputs((tmp.path() / "out").string());
    outputs.Guard(guard);
    CreatedFile file;
    std::string error;
    EXPECT_FALSE(outputs.Create({"sub"}, "f.txt", file, error));
    EXPECT_NE(error.find("a mounted volume of the source " + image.string()), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(tmp.path() / "out" / "sub" / "f.txt.partial"));
}

TEST_F(SourceGuardTest, ALoopDeviceOverTheImageAndAPartitionOfOne) {
    if (fsDev.rfind("0:", 0) == 0) GTEST_SKIP() << "the temporary folder is on no block device";
    // sysfs as the kernel lays it out: the loop device names its backing file; a partition
    // of it has a "partition" file, and its folder lies in the loop device's.
    const fs::path sys = tmp.path() / "sys";
    const fs::path loop = sys / "devices" / "virtual" / "block" / "loop3";
    fs::create_directories(loop / "loop");
    std::ofstream(loop / "loop" / "backing_file") << link.string() << "\n";
    std::ofstream(loop / "dev") << "7:3\n";
    fs::create_directories(loop / "loop3p1");
    std::ofstream(loop / "loop3p1" / "partition") << "1\n";
    std::ofstream(loop / "loop3p1" / "dev") << fsDev << "\n";
    fs::create_directories(sys / "dev" / "block");
    fs::create_directory_symlink(loop, sys / "dev" / "block" / "7:3");

    // The temporary file system plays /dev/loop3p1, mounted.
    fs::create_directory_symlink(loop / "loop3p1", sys / "dev" / "block" / fsDev);
    SourceGuard guard(Mounted("ext4", "/dev/loop3p1"), sys.string());
    guard.AddSource(image.string());
    const auto touch = guard.Touches((tmp.path() / "out").string());
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->mountPoint, (tmp.path() / "mnt").string());

    // Unmounted, it is nothing to the guard.
    SourceGuard unmounted(MountTable::Parse(""), sys.string());
    unmounted.AddSource(image.string());
    EXPECT_FALSE(unmounted.Touches((tmp.path() / "out").string()));
}

} // namespace
} // namespace dorvane
