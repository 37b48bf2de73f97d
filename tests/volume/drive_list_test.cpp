// Drive list over a fake /sys/class/block tree whose "devices" are plain files, and over
// real fixture images.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"
#include "volume/DriveLetters.h"
#include "volume/DriveList.h"
#include "volume/RegionList.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t MiB = 1024 * 1024;

TEST(CarveRegion, Cases) {
    struct Case {
        const char* what;
        RegionList before;
        int mark;
        std::int64_t length, offset;
        RegionList after;
    };
    const Case cases[] = {
        {"head of a free region", {{0, 100, 0}}, 1, 30, 0, {{0, 30, 1}, {30, 70, 0}}},
        {"middle of a free region", {{0, 100, 0}}, 1, 20, 40, {{0, 40, 0}, {40, 20, 1}, {60, 40, 0}}},
        {"tail of a free region", {{0, 100, 0}}, 1, 40, 60, {{0, 60, 0}, {60, 40, 1}}},
        {"whole region", {{0, 100, 0}}, 1, 100, 0, {{0, 100, 1}}},
        {"marked region left alone", {{0, 50, 1}, {50, 50, 0}}, 1, 10, 10, {{0, 50, 1}, {50, 50, 0}}},
        {"offset outside every region", {{0, 50, 0}}, 1, 10, 70, {{0, 50, 0}, {70, 10, 1}}},
        {"unmarked carve splits", {{0, 100, 0}}, 0, 10, 50, {{0, 50, 0}, {50, 10, 0}, {60, 40, 0}}},
    };
    for (const auto& c : cases) {
        RegionList list = c.before;
        CarveRegion(list, c.mark, c.length, c.offset);
        EXPECT_EQ(list, c.after) << c.what;
    }
}

// A fake disk: sysfs entries plus regular files standing in for the device nodes.
class FakeSys {
public:
    explicit FakeSys(const fs::path& root) : sys_(root / "sys"), dev_(root / "dev") {
        fs::create_directories(sys_);
        fs::create_directories(dev_);
    }
    void Disk(const std::string& name, std::int64_t bytes, bool removable = false) {
        const fs::path d = sys_ / name;
        fs::create_directories(d);
        Write(d / "size", std::to_string(bytes / 512));
        Write(d / "removable", removable ? "1" : "0");
        Write(d / "dev", "8:0");
    }
    // Partition entry; with a device file of its size when openable.
    void Partition(const std::string& disk, const std::string& name, std::int64_t start, std::int64_t bytes,
                   bool openable) {
        const fs::path d = sys_ / disk / name;
        fs::create_directories(d);
        Write(d / "partition", "1");
        Write(d / "start", std::to_string(start / 512));
        Write(d / "size", std::to_string(bytes / 512));
        Write(d / "dev", "8:1");
        fs::create_symlink(d, sys_ / name);
        if (openable) {
            std::ofstream(dev_ / name).close();
            fs::resize_file(dev_ / name, static_cast<std::uintmax_t>(bytes));
        }
    }
    DriveSources Sources() const {
        DriveSources s;
        s.SysBlock = sys_.string();
        s.DevDir = dev_.string();
        s.MountInfo = "/nonexistent";
        return s;
    }

private:
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text << "\n"; }
    fs::path sys_, dev_;
};

TEST(EnumerateDrives, UnallocatedStretchesOfAFakeDisk) {
    test::TempDir tmp;
    FakeSys sys(tmp.path());
    sys.Disk("sdz", 100 * MiB);
    sys.Partition("sdz", "sdz1", 1 * MiB, 20 * MiB, true);
    sys.Partition("sdz", "sdz2", 40 * MiB, 10 * MiB, false); // in the layout, not a volume
    sys.Disk("sdy", 50 * MiB, true);
    sys.Partition("sdy", "sdy1", 30 * MiB, 20 * MiB, true);

    DriveLetters letters;
    auto r = EnumerateDrives(sys.Sources(), letters);
    ASSERT_TRUE(r.Errors.empty());

    struct Want {
        std::string caption;
        std::int64_t start, length;
        std::uint32_t type;
    };
    // sdy sorts before sdz; each disk lists its volumes, then its free stretches.
    const Want want[] = {
        {"C:\\", 30 * MiB, 20 * MiB, 2},
        {"Unallocated", 32256, 30 * MiB - 32256, 3}, // free space at 0 starts after the first track
        {"D:\\", 1 * MiB, 20 * MiB, 3},
        {"Unallocated", 21 * MiB, 19 * MiB, 3},
        {"Unallocated", 40 * MiB, 10 * MiB, 3}, // the partition that is no volume, exact bounds
        {"Unallocated", 50 * MiB, 50 * MiB, 3},
    };
    ASSERT_EQ(r.Drives.size(), std::size(want));
    for (std::size_t i = 0; i < r.Drives.size(); ++i) {
        const auto& d = r.Drives[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(d.Caption, want[i].caption);
        EXPECT_EQ(d.ExtentOffset, want[i].start);
        EXPECT_EQ(d.ExtentLength, want[i].length);
        EXPECT_EQ(d.DriveType, want[i].type);
        if (d.Caption == "Unallocated") {
            EXPECT_EQ(d.Letter, '?');
            EXPECT_EQ(d.RegionStart, want[i].start);
            EXPECT_EQ(d.RegionEnd, want[i].start + want[i].length);
            EXPECT_EQ(d.TotalBytes, want[i].length);
            EXPECT_EQ(d.BytesPerCluster, 0u);
            EXPECT_FALSE(d.PhysicalPath.empty());
        } else {
            // No file system on the zero-filled partitions: 512-byte clusters over the extent.
            EXPECT_EQ(d.BytesPerCluster, 512u);
            EXPECT_EQ(d.TotalBytes, want[i].length);
            EXPECT_EQ(d.FsType, 0);
        }
    }
    // The 1 MiB gap before sdz1 is too small to list.

    // A refresh keeps the letters with their devices.
    auto again = EnumerateDrives(sys.Sources(), letters);
    EXPECT_EQ(again.Drives[0].Caption, "C:\\");
    EXPECT_EQ(again.Drives[2].Caption, "D:\\");
}

TEST(EnumerateDrives, MissingImageIsOneClearError) {
    DriveSources s;
    s.Devices = false;
    s.Images = {"/nonexistent/disk.img"};
    DriveLetters letters;
    auto r = EnumerateDrives(s, letters);
    EXPECT_TRUE(r.Drives.empty());
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_NE(r.Errors[0].find("/nonexistent/disk.img"), std::string::npos);
}

TEST(FileSystemKind, ByContainment) {
    EXPECT_EQ(FileSystemKind("FAT32"), 2);
    EXPECT_EQ(FileSystemKind("fat16"), 1);
    EXPECT_EQ(FileSystemKind("FAT12"), 1);
    EXPECT_EQ(FileSystemKind("NTFS"), 3);
    EXPECT_EQ(FileSystemKind("EXT4"), 0);
    EXPECT_EQ(FileSystemKind(""), 0);
}

} // namespace
} // namespace dorvane
