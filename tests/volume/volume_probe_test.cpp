// The volume probe over real FAT32 and NTFS images: primaries, backups, volumes recorded
// one track off their start, and the default geometries of a region without a boot sector.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/TempDir.h"
#include "volume/RawReader.h"
#include "volume/VolumeProbe.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A missing or unreadable file yields an empty vector, because the failed stream's iterator
// already equals the end iterator.
Bytes ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Opening with both in and out keeps the existing bytes rather than truncating the file. It also
// means the file must already exist; if it does not, the write silently does nothing.
void WriteAt(const std::string& path, std::int64_t offset, const Bytes& bytes) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(offset);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A drive over path from offset for length bytes, as the drive list makes one.
DriveInfo Drive(const std::string& path, std::int64_t offset, std::int64_t length) {
    // Both ExtentLength and TotalBytes get the same length. Letter is left at its default, since
    // the probe tests address the drive only through its device path.
    DriveInfo d;
    d.DeviceName = path;
    d.DeviceOffset = offset;
    d.ExtentLength = d.TotalBytes = length;
    return d;
}

// One RawReader is shared by every probe in a test, so each Probe call has to close it before the
// next one can reopen it.
class VolumeProbeTest : public testing::Test {
  protected:
    // A missing fixture records a non-fatal failure and returns an empty path, so the test keeps
    // running and fails again on the checks that follow.
    std::string Fixture(const std::string& name) {
        const std::string p = test::FixtureImage(name + ".img", dir.path());
        if (p.empty()) ADD_FAILURE() << "fixture " << name << " missing";
        return p;
    }
    // Returns false without probing when the raw device path derived from the drive cannot be
    // opened. The reader is closed afterwards either way.
    bool Probe(DriveInfo& d) {
        int error = 0;
        if (!reader.Open(RawDevicePath(d), error)) return false;
        const bool ok = ProbeVolume(d, reader);
        reader.Close();
        return ok;
    }
    test::TempDir dir;
    RawReader reader;
};

// These numbers describe the fat32 fixture. The data area starts after 32 reserved sectors and two
// FATs of 536 sectors each: 32 + 1072 = 1104. FsType 2 is what these tests expect for FAT32.
void ExpectFat32Geometry(const DriveInfo& d) {
    EXPECT_EQ(d.FsType, 2);
    EXPECT_EQ(d.Fat32Found, 1);
    EXPECT_EQ(d.SectorBytes, 512u);
    EXPECT_EQ(d.FatSectorsPerCluster, 1u);
    EXPECT_EQ(d.FatReserved, 32);
    EXPECT_EQ(d.FatCount, 2);
    EXPECT_EQ(d.FatSize, 536u);
    EXPECT_EQ(d.FatDataStart, 32u + 2 * 536);
    EXPECT_EQ(d.FatRootCluster, 2u);
    EXPECT_EQ(d.FatClusters, 69632);
    EXPECT_EQ(d.TotalSectors, 69632);
}

TEST_F(VolumeProbeTest, Fat32PrimaryAndBackup) {
    const std::string path = Fixture("fat32");
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(path));
    DriveInfo d = Drive(path, 0, size);
    ASSERT_TRUE(Probe(d));
    ExpectFat32Geometry(d);
    EXPECT_EQ(d.NtfsFound, 0);
    EXPECT_EQ(d.RegionStart, 0);
    EXPECT_EQ(d.RegionEnd, size);

    // With the primary boot sector zeroed, the geometry can only come from the backup copy.
    WriteAt(path, 0, Bytes(512, 0));
    DriveInfo z = Drive(path, 0, size);
    ASSERT_TRUE(Probe(z));
    ExpectFat32Geometry(z);
    EXPECT_EQ(z.RegionStart, 0) << "the backup is where it should be";
}

TEST_F(VolumeProbeTest, NtfsPrimaryAndTheBackupInTheLastSector) {
    const std::string path = Fixture("ntfs");
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(path));
    // Zeroing persists across passes. The first pass sees the intact primary with FsType preset to
    // 3. The second sees only the backup in the last sector, with FsType starting at 0, and the
    // probe must still set 3.
    for (bool zeroed : {false, true}) {
        SCOPED_TRACE(zeroed);
        if (zeroed) WriteAt(path, 0, Bytes(512, 0));
        DriveInfo d = Drive(path, 0, size);
        d.FsType = zeroed ? 0 : 3;
        ASSERT_TRUE(Probe(d));
        EXPECT_EQ(d.FsType, 3);
        EXPECT_EQ(d.NtfsFound, 1);
        EXPECT_EQ(d.Fat32Found, 0);
        EXPECT_EQ(d.NtfsSectorsPerCluster, 8u);
        EXPECT_EQ(d.TotalSectors, 49151);
        // Integer division: 49151 / 8 gives 6143 clusters, and the leftover sectors are not a
        // cluster.
        EXPECT_EQ(d.NtfsClusters, 49151 / 8);
        EXPECT_EQ(d.RecordBytes, 1024u);
        EXPECT_EQ(d.RegionStart, 0);
    }
}

// mkfs.fat -S 4096 keeps the backup at 6 of its own sectors, not at 6 x 512 bytes.
TEST_F(VolumeProbeTest, TheFat32BackupOfA4KSectorVolume) {
    const std::string path = Fixture("fat32_4k_sector");
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(path));
    // The primary is zeroed so that only the backup can be found. It sits at 6 × 4096 = 24576
    // bytes into the image.
    WriteAt(path, 0, Bytes(512, 0));
    DriveInfo d = Drive(path, 0, size);
    ASSERT_TRUE(Probe(d));
    EXPECT_EQ(d.Fat32Found, 1);
    EXPECT_EQ(d.SectorBytes, 4096u);
    EXPECT_EQ(d.FatSectorsPerCluster, 1u);
    EXPECT_EQ(d.TotalSectors, size / 4096);
    EXPECT_GT(d.FatDataStart, 0u);
}

// A volume whose recorded start is one track before (or after) its boot sector.
TEST_F(VolumeProbeTest, AShiftedVolumeMovesItsRegion) {
    const Bytes fat = ReadFile(Fixture("fat32"));
    // Four track shifts of lead leave room for a recorded start one shift before the boot sector
    // as well as one shift after it.
    const std::int64_t lead = 4 * kTrackShift;
    const std::string path = (dir.path() / "disk.img").string();
    {
        // Seeking past the end before writing leaves a gap that reads back as zeros.
        std::ofstream f(path, std::ios::binary);
        f.seekp(lead);
        f.write(reinterpret_cast<const char*>(fat.data()), static_cast<std::streamsize>(fat.size()));
        // The zero tail keeps the region from the later recorded start, lead + kTrackShift plus
        // size bytes, inside the file.
        const Bytes tail(2 * kTrackShift, 0);
        f.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    }
    const std::int64_t size = static_cast<std::int64_t>(fat.size());
    for (const std::int64_t recorded : {lead - kTrackShift, lead + kTrackShift}) {
        SCOPED_TRACE(recorded);
        DriveInfo d = Drive(path, recorded, size);
        ASSERT_TRUE(Probe(d));
        ExpectFat32Geometry(d);
        EXPECT_EQ(d.RegionStart, lead);
        EXPECT_EQ(d.RegionEnd, recorded + size) << "the end moves only with an NTFS backup";
    }
}

TEST_F(VolumeProbeTest, ARegionWithoutBootSectorGetsDefaultGeometries) {
    const std::string path = (dir.path() / "blank.img").string();
    { std::ofstream f(path, std::ios::binary); }
    // A 1 GiB zero region has 2097152 sectors of 512 bytes, which is where TotalSectors and the
    // default counts come from.
    fs::resize_file(path, 1u << 30); // sparse
    DriveInfo d = Drive(path, 0, 1 << 30);
    d.PhysicalPath = path;
    d.ExtentOffset = d.RegionStart = 0;
    d.RegionEnd = 1 << 30;
    ASSERT_TRUE(Probe(d));
    EXPECT_EQ(d.Fat32Found + d.NtfsFound, 0);
    EXPECT_EQ(d.FsType, 0);
    EXPECT_EQ(d.NtfsSectorsPerCluster, 8u);
    EXPECT_EQ(d.RecordBytes, 1024u);
    EXPECT_EQ(d.TotalSectors, 2097152);
    EXPECT_EQ(d.FatSectorsPerCluster, 8u);
    EXPECT_EQ(d.FatReserved, 32);
    EXPECT_EQ(d.FatCount, 2);
    EXPECT_EQ(d.FatRootCluster, 2u);
    EXPECT_EQ(d.FatClusters, 2097152 / 8);
    EXPECT_EQ(d.FatSize, 2046u); // ceil((2097152 - 32) / 1025)
    EXPECT_EQ(d.FatDataStart, 8192u) << "2 * 2046 + 8 + 32, aligned up";

    // Only 30 MiB: the probe still succeeds, but with no FAT32 geometry.
    DriveInfo small = Drive(path, 0, 30 << 20);
    ASSERT_TRUE(Probe(small));
    EXPECT_EQ(small.FatSectorsPerCluster, 0u) << "too small for FAT32: no geometry";
}

TEST_F(VolumeProbeTest, QuickProbeLooksAtThePrimaryAndSectorSix) {
    const std::string path = Fixture("fat32");
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(path));
    DriveInfo d = Drive(path, 0, size);
    int error = 0;
    ASSERT_TRUE(reader.Open(path, error));
    EXPECT_TRUE(QuickProbe(d, reader));
    EXPECT_EQ(d.FsType, 2);
    reader.Close();

    // The reader opened on the intact file is reopened after the write so that it sees the zeroed
    // primary.
    WriteAt(path, 0, Bytes(512, 0));
    ASSERT_TRUE(reader.Open(path, error));
    DriveInfo z = Drive(path, 0, size);
    EXPECT_TRUE(QuickProbe(z, reader));
    EXPECT_EQ(z.FatDataStart, 32u + 2 * 536);
    // Now the primary and sector six are both blank, so QuickProbe has nothing left to find and
    // leaves FsType at 0.
    WriteAt(path, 6 * 512, Bytes(512, 0));
    DriveInfo none = Drive(path, 0, size);
    EXPECT_FALSE(QuickProbe(none, reader));
    EXPECT_EQ(none.FsType, 0);
    reader.Close();
    EXPECT_FALSE(ProbeVolume(none, reader)) << "needs an open reader";
}

TEST(BootSectorTests, Fat32AndNtfsTestsRefuseEachOtherAndDamage) {
    Bytes fat(512, 0);
    // Stores v little-endian: low byte at `at`, high byte at `at + 1`.
    auto put16 = [](Bytes& b, std::size_t at, unsigned v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // A minimal FAT32 boot sector: 512-byte sectors, 8 sectors per cluster, 32 reserved sectors, 2
    // FATs and the 0xAA55 signature.
    put16(fat, 0x0B, 512);
    fat[0x0D] = 8;
    put16(fat, 0x0E, 32);
    fat[0x10] = 2;
    put16(fat, 0x1FE, 0xAA55);
    EXPECT_TRUE(IsFat32BootSector(fat));
    EXPECT_FALSE(IsNtfsBootSectorRaw(fat));

    Bytes ntfs(512, 0);
    put16(ntfs, 0x0B, 512);
    ntfs[0x0D] = 8;
    // The NTFS sector has no reserved sectors and no FAT count, and its total sector count is at
    // 0x28.
    put16(ntfs, 0x28, 2048); // total sectors
    put16(ntfs, 0x1FE, 0xAA55);
    EXPECT_TRUE(IsNtfsBootSectorRaw(ntfs));
    EXPECT_FALSE(IsFat32BootSector(ntfs)) << "no reserved sectors";

    struct Case {
        const char* what;
        std::size_t at;
        unsigned value;
        bool wide;
    } refused[] = {
        {"sector size 256", 0x0B, 256, true},      {"sector size 8192", 0x0B, 8192, true},
        {"3 sectors per cluster", 0x0D, 3, false}, {"128 KiB clusters", 0x0D, 0, false},
        {"FAT16 root entries", 0x11, 512, true},   {"FAT16 table size", 0x16, 9, true},
        {"no signature", 0x1FE, 0, true},
    };
    // Each case starts from the valid FAT32 sector and changes one field. `wide` selects a 16-bit
    // write over a single byte.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        Bytes b = fat;
        if (c.wide)
            put16(b, c.at, c.value);
        else
            b[c.at] = static_cast<std::uint8_t>(c.value);
        // The zero written to 0x0D is overwritten here: 2048-byte sectors × 64 sectors per cluster
        // = 131072 bytes per cluster.
        if (std::string(c.what) == "128 KiB clusters") {
            put16(b, 0x0B, 2048);
            b[0x0D] = 64;
        }
        EXPECT_FALSE(IsFat32BootSector(b));
    }
    Bytes n = ntfs;
    // 0x10 is the FAT count field in the FAT sector built above.
    n[0x10] = 1;
    EXPECT_FALSE(IsNtfsBootSectorRaw(n)) << "a FAT field set";
    n = ntfs;
    n[0x0D] = 0;
    EXPECT_FALSE(IsNtfsBootSectorRaw(n));
    // A buffer shorter than one 512-byte sector is refused.
    EXPECT_FALSE(IsFat32BootSector(Bytes(100, 0))) << "short";
}

} // namespace
} // namespace dorvane
