// Drive list over a fake /sys/class/block tree whose "devices" are plain files, and over
// real fixture images.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/TempDir.h"
#include "volume/DriveLetters.h"
#include "volume/DriveList.h"
#include "volume/RegionList.h"
#include "volume/VolumeGeometry.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t MiB = 1024 * 1024;

// Each case carves a stretch of the given length at the given offset, with the given mark, out of
// a region list, and then compares the whole list. As the expected lists show, each triple reads
// as start, length, mark. For example, carving 20 at 40 from {0,100,0} leaves {0,40,0}, {40,20,1}
// and {60,40,0}. A region that is already marked is not split. An offset outside every region adds
// a new marked region. Mark 0 still splits.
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
    // The list is copied first because CarveRegion changes it in place, and each case must start
    // from its own before list.
    for (const auto& c : cases) {
        RegionList list = c.before;
        CarveRegion(list, c.mark, c.length, c.offset);
        EXPECT_EQ(list, c.after) << c.what;
    }
}

// A fake disk: sysfs entries plus regular files standing in for the device nodes.
class FakeSys {
  public:
    // Lays out a sys tree and a dev directory side by side under root. Sources() points the
    // enumerator at both.
    explicit FakeSys(const fs::path& root) : sys_(root / "sys"), dev_(root / "dev") {
        fs::create_directories(sys_);
        fs::create_directories(dev_);
    }
    // Sysfs sizes are written in 512-byte sectors, so bytes are divided by 512. The device node is
    // a regular file resized to the full byte count.
    void Disk(const std::string& name, std::int64_t bytes, bool removable = false) {
        const fs::path d = sys_ / name;
        fs::create_directories(d);
        Write(d / "size", std::to_string(bytes / 512));
        Write(d / "removable", removable ? "1" : "0");
        Write(d / "dev", "8:0");
        std::ofstream(dev_ / name).close();
        fs::resize_file(dev_ / name, static_cast<std::uintmax_t>(bytes));
    }
    // Partition entry; with a device file of its size when openable.
    void Partition(const std::string& disk, const std::string& name, std::int64_t start, std::int64_t bytes,
                   bool openable) {
        // A partition's directory sits inside its disk's directory. The symlink also exposes it at
        // the top of the tree. Start and size are given in 512-byte sectors.
        const fs::path d = sys_ / disk / name;
        fs::create_directories(d);
        Write(d / "partition", "1");
        Write(d / "start", std::to_string(start / 512));
        Write(d / "size", std::to_string(bytes / 512));
        Write(d / "dev", "8:1");
        fs::create_symlink(d, sys_ / name);
        // Without a device file the partition is still in the disk's layout but cannot be opened.
        // The test below expects such a partition to be listed as unallocated, with its exact
        // bounds.
        if (openable) {
            std::ofstream(dev_ / name).close();
            fs::resize_file(dev_ / name, static_cast<std::uintmax_t>(bytes));
        }
    }
    DriveSources Sources() const {
        DriveSources s;
        s.SysBlock = sys_.string();
        s.DevDir = dev_.string();
        // A mount table path that does not exist, so no fake volume is seen as mounted.
        s.MountInfo = "/nonexistent";
        return s;
    }

  private:
    // A trailing newline is added to every value, as in the sysfs files.
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text << "\n"; }
    fs::path sys_, dev_;
};

TEST(EnumerateDrives, UnallocatedStretchesOfAFakeDisk) {
    test::TempDir tmp;
    FakeSys sys(tmp.path());
    sys.Disk("sdz", 100 * MiB);
    sys.Partition("sdz", "sdz1", 1 * MiB, 20 * MiB, true);
    sys.Partition("sdz", "sdz2", 40 * MiB, 10 * MiB, false); // in the layout, not a volume
    // Removable, which is why its volume, C:, is expected with drive type 2 while sdz's volume has
    // 3.
    sys.Disk("sdy", 50 * MiB, true);
    sys.Partition("sdy", "sdy1", 30 * MiB, 20 * MiB, true);

    DriveLetters letters;
    // The same DriveLetters object is passed again on the refresh below, so it carries the letter
    // assignments across enumerations.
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
        // For sdy the free stretch before sdy1 starts at 32256, which is 63 sectors of 512 bytes,
        // and its length is 30 MiB minus 32256. On sdz the stretches are 21 to 40 MiB, the
        // unopenable sdz2 at 40 to 50 MiB, and 50 to 100 MiB.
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
    // Indexes 0 and 2 hold the volumes again because the order of drives is unchanged.
    EXPECT_EQ(again.Drives[0].Caption, "C:\\");
    EXPECT_EQ(again.Drives[2].Caption, "D:\\");
}

TEST(EnumerateDrives, MissingImageIsOneClearError) {
    DriveSources s;
    // With devices off, only the listed image paths are enumerated, so the one missing path gives
    // one error that names it.
    s.Devices = false;
    s.Images = {"/nonexistent/disk.img"};
    DriveLetters letters;
    auto r = EnumerateDrives(s, letters);
    EXPECT_TRUE(r.Drives.empty());
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_NE(r.Errors[0].find("/nonexistent/disk.img"), std::string::npos);
}

// Per these expectations, lower-case names match too. FAT12 and FAT16 share kind 1, FAT32 is 2,
// NTFS is 3, and anything else, the empty name included, is 0.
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

namespace dorvane {
namespace {

// A fresh DriveLetters on every call, so each listing hands out letters from C: again.
EnumerateResult ListImages(const std::vector<std::string>& images) {
    DriveSources s;
    s.Devices = false;
    s.Images = images;
    DriveLetters letters;
    return EnumerateDrives(s, letters);
}

TEST(EnumerateDrives, MbrDiskImage) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("mbr_disk.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const auto r = ListImages({img});
    ASSERT_TRUE(r.Errors.empty());
    ASSERT_EQ(r.Drives.size(), 4u);
    const auto& p1 = r.Drives[0];
    const auto& p2 = r.Drives[1];
    EXPECT_EQ(p1.Caption, "C:\\");
    EXPECT_EQ(p1.FsType, 2);
    EXPECT_EQ(p1.Label, "PART1");
    EXPECT_EQ(p1.DeviceOffset, 1048576);
    EXPECT_EQ(p1.ExtentLength, 41943040);
    EXPECT_EQ(p2.Caption, "D:\\");
    EXPECT_EQ(p2.FsType, 3);
    EXPECT_EQ(p2.Label, "PART2");
    EXPECT_EQ(p2.DeviceOffset, 53477376);
    // The 1 MiB before the first partition is too small; the two larger gaps are listed.
    const auto& g1 = r.Drives[2];
    const auto& g2 = r.Drives[3];
    EXPECT_EQ(g1.Caption, "Unallocated");
    // p1 ends at 1 MiB plus 40 MiB, which is 42991616, where the first gap begins. Ten MiB later
    // is 53477376, p2's offset, so this gap fills the space between the partitions exactly.
    EXPECT_EQ(g1.RegionStart, 42991616);
    EXPECT_EQ(g1.RegionEnd, 42991616 + 10485760);
    // The second gap runs from 75 MiB for 21 MiB, ending at 96 MiB.
    EXPECT_EQ(g2.RegionStart, 78643200);
    EXPECT_EQ(g2.RegionEnd, 78643200 + 22020096);
    // Free stretches of an image name the image file itself as their physical path.
    EXPECT_EQ(g1.PhysicalPath, img);
}

// The image cut inside the NTFS partition: nothing listed reaches past its last byte.
TEST(EnumerateDrives, CutDiskImageListsNothingPastItsEnd) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("mbr_disk.img", tmp.path());
    ASSERT_FALSE(img.empty());
    // Falls inside p2, which starts at 53477376. The trailing gap after p2 is therefore gone, and
    // p2's extent shrinks to 60000000 minus 53477376, which is 6522624 bytes.
    constexpr std::int64_t kCut = 60000000;
    fs::resize_file(img, kCut);
    const auto r = ListImages({img});
    ASSERT_EQ(r.Drives.size(), 3u); // both partitions and the gap between them
    for (const auto& d : r.Drives) {
        SCOPED_TRACE(d.Caption + " at " + std::to_string(d.ExtentOffset));
        EXPECT_LE(d.ExtentOffset + d.ExtentLength, kCut);
        EXPECT_LE(d.RegionEnd, kCut);
        EXPECT_GE(d.TotalBytes, 0);
    }
    EXPECT_EQ(r.Drives[1].ExtentLength, kCut - 53477376);
}

// One flipped bit in a boot sector: sizes stay in range or the geometry is refused.
TEST(BootGeometry, AbsurdNtfsFieldsAreRefusedOrFit) {
    std::vector<std::uint8_t> sector(512, 0);
    std::memcpy(sector.data() + 3, "NTFS    ", 8);
    sector[0x0B] = 0x00;
    sector[0x0C] = 0x02; // 512-byte sectors
    sector[0x1FE] = 0x55;
    sector[0x1FF] = 0xAA;
    // Writes the 64-bit total sector count at 0x28, little-endian.
    const auto put64 = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            sector[0x28 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // A table reader that returns no bytes, so only the boot sector itself feeds the geometry.
    const TableRead none = [](void*, std::size_t, std::int64_t) { return std::size_t{0}; };
    struct Case {
        std::uint8_t spc;
        std::uint64_t total;
        bool accepted;
    };
    // The first case is 51199 sectors of 512 bytes with 8-sector, 4096-byte clusters. In the
    // overflow case, 2^62 sectors times 512 bytes needs 71 bits. The all-ones count is negative
    // when read as a signed 64-bit value.
    std::vector<Case> cases = {
        {8, 51199, true},                   // a real 25 MB volume
        {0xF4, 1 << 20, true},              // 2^12 sectors per cluster, stored as a shift
        {8, std::uint64_t{1} << 62, false}, // total bytes would overflow
        {1, ~std::uint64_t{0}, false},      // would be negative
    };
    for (unsigned spc = 0x81; spc <= 0xE0; ++spc) // shifts of 32 to 127 bits
        cases.push_back({static_cast<std::uint8_t>(spc), 51199, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spc " << int(c.spc) << " total " << c.total);
        sector[0x0D] = c.spc;
        put64(c.total);
        const auto g = BootGeometry(sector, none);
        ASSERT_EQ(g.has_value(), c.accepted);
        if (!g) continue;
        EXPECT_GT(g->BytesPerCluster, 0u);
        EXPECT_GE(g->TotalClusters, 0);
        // Total clusters times cluster size must fit in a signed 64-bit byte count.
        EXPECT_LE(g->TotalClusters, INT64_MAX / g->BytesPerCluster);
    }
}

TEST(EnumerateDrives, FixtureKindsAndLabels) {
    struct Case {
        const char* image;
        int kind;
        const char* label;
    };
    const Case cases[] = {{"fat12.img", 1, "FLOPPY12"},
                          {"fat16.img", 1, "DISK16"},
                          {"fat32.img", 2, "DISK32"},
                          {"ntfs.img", 3, "NTFSVOL"},
                          {"ntfs_default.img", 3, ""}};
    test::TempDir tmp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const std::string img = test::FixtureImage(c.image, tmp.path());
        ASSERT_FALSE(img.empty());
        const auto r = ListImages({img});
        ASSERT_EQ(r.Drives.size(), 1u);
        EXPECT_EQ(r.Drives[0].FsType, c.kind);
        // An empty label in the table means the label is not checked.
        if (*c.label) {
            EXPECT_EQ(r.Drives[0].Label, c.label);
        }
        EXPECT_GT(r.Drives[0].TotalBytes, 0);
        EXPECT_LE(r.Drives[0].FreeBytes, r.Drives[0].TotalBytes);
    }
}

// Total and free bytes of an unmounted FAT32 image agree with fsck.fat's cluster counts.
TEST(EnumerateDrives, Fat32SizesMatchFsck) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("fat32.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const std::string out = (tmp.path() / "fsck.txt").string();
    // Runs fsck.fat read-only (-n), with its output sent to a file. A nonzero exit stops the test.
    ASSERT_EQ(std::system(("fsck.fat -n '" + img + "' > '" + out + "' 2>&1").c_str()), 0);
    std::ifstream in(out);
    std::string line, last;
    // Keeps the last line that mentions clusters, which holds the used/total count after a comma.
    while (std::getline(in, line))
        if (line.find("clusters") != std::string::npos) last = line;
    long long used = 0, total = 0;
    ASSERT_EQ(std::sscanf(last.substr(last.find(", ") + 2).c_str(), "%lld/%lld", &used, &total), 2) << last;
    const auto r = ListImages({img});
    ASSERT_EQ(r.Drives.size(), 1u);
    EXPECT_EQ(r.Drives[0].BytesPerCluster, 512u);
    EXPECT_EQ(r.Drives[0].TotalBytes, total * 512);
    // The drive's sizes must equal fsck's counts times the 512-byte cluster size checked above.
    EXPECT_EQ(r.Drives[0].FreeBytes, (total - used) * 512);
}

} // namespace
} // namespace dorvane

#include "app/Session.h"

namespace dorvane {
namespace {

// An unmounted NTFS image counts its free clusters in its own bitmap, as ntfsinfo does.
TEST(EnumerateDrives, NtfsFreeSpaceMatchesNtfsinfo) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("ntfs.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const std::string out = (tmp.path() / "info.txt").string();
    ASSERT_EQ(std::system(("ntfsinfo -m '" + img + "' > '" + out + "' 2>/dev/null").c_str()), 0);
    std::ifstream in(out);
    std::string line;
    // Starts at -1, so output without a Free Clusters line fails the check below.
    long long freeClusters = -1;
    while (std::getline(in, line))
        if (auto at = line.find("Free Clusters:"); at != std::string::npos)
            freeClusters = std::atoll(line.c_str() + at + 14);
    ASSERT_GE(freeClusters, 0);

    // Goes through the session's own enumeration, which fills s.drives, rather than calling
    // EnumerateDrives directly.
    Session s;
    s.driveSources.Devices = false;
    s.driveSources.Images = {img};
    s.EnumerateDrives();
    ASSERT_EQ(s.drives.size(), 1u);
    EXPECT_EQ(s.drives[0].FreeBytes, freeClusters * s.drives[0].BytesPerCluster);
}

} // namespace
} // namespace dorvane
