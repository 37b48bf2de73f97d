// Boot sector acceptance, table width and layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fat/FatBoot.h"
#include "volume/DriveInfo.h"

namespace dorvane {
namespace {

void PutLe(std::vector<std::uint8_t>& s, std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A FAT16 boot sector: 512-byte sectors, 4 per cluster, 4 reserved, 2 tables of 32
// sectors, 512 root entries, 65536 sectors.
std::vector<std::uint8_t> Fat16Boot() {
    std::vector<std::uint8_t> s(512, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int w) { PutLe(s, at, v, w); };
    put(0x0B, 512, 2);
    put(0x0D, 4, 1);
    put(0x0E, 4, 2);
    put(0x10, 2, 1);
    put(0x11, 512, 2);
    put(0x16, 32, 2);
    put(0x20, 65536, 4);
    put(0x1FE, 0xAA55, 2);
    return s;
}

TEST(FatBootSector, AcceptanceTest) {
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int width;
        bool accepted;
    } const cases[] = {
        {"as made", 0, 0, 0, true},
        {"2048-byte sectors", 0x0B, 2048, 2, true},
        {"2559 bytes per sector", 0x0B, 2559, 2, true},
        {"4096-byte sectors", 0x0B, 4096, 2, true}, // mkfs.fat -S 4096, 4Kn disks
        {"3072 bytes per sector", 0x0B, 3072, 2, false},
        {"8192 bytes per sector", 0x0B, 8192, 2, false},
        {"511 bytes per sector", 0x0B, 511, 2, false},
        {"2560 bytes per sector", 0x0B, 2560, 2, false},
        {"3 sectors per cluster", 0x0D, 3, 1, false},
        {"0 sectors per cluster", 0x0D, 0, 1, false},
        {"128 sectors per cluster", 0x0D, 128, 1, true}, // 64 KiB clusters
        {"0 reserved sectors", 0x0E, 0, 2, false},
        {"no signature", 0x1FE, 0x55AA, 2, false},
        {"no table copies", 0x10, 0, 1, true}, // not looked at
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> s = Fat16Boot();
        for (int i = 0; i < c.width; ++i)
            s[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        EXPECT_EQ(VerifyFatBootSector(ByteReader(s.data(), s.size())), c.accepted) << c.what;
    }
    // 128 × 1024 bytes = 128 KiB clusters.
    std::vector<std::uint8_t> s = Fat16Boot();
    s[0x0B] = 0x00;
    s[0x0C] = 0x04;
    s[0x0D] = 128;
    EXPECT_FALSE(VerifyFatBootSector(ByteReader(s.data(), s.size())));
    s[0x0C] = 0x10; // 4096-byte sectors, 32 per cluster: 128 KiB again
    s[0x0D] = 32;
    EXPECT_FALSE(VerifyFatBootSector(ByteReader(s.data(), s.size())));
    EXPECT_FALSE(VerifyFatBootSector(ByteReader(s.data(), 511))); // short read
}

// A FAT32 boot sector with sector bytes per sector, 32 reserved sectors and its backup at
// sector place.
std::vector<std::uint8_t> Fat32Boot(std::uint32_t bytes, std::uint32_t place) {
    auto s = Fat16Boot();
    auto put = [&](std::size_t at, std::uint32_t v, int w) { PutLe(s, at, v, w); };
    put(0x0B, bytes, 2);
    put(0x0D, 1, 1);
    put(0x0E, 32, 2);
    put(0x11, 0, 2);
    put(0x16, 0, 2);
    put(0x24, 600, 4);
    put(0x2C, 2, 4);
    put(0x32, place, 2);
    return s;
}

// The backup is looked for where the primary's field says (when it is plausible), else at
// sector 6, in each sector size; it must be FAT32 and name its own place and sector size.
TEST(FatBootSector, FindsTheFat32BackupWhereItNamesItself) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> primary;
        std::uint32_t bytes; // sector size the copy is placed by
        std::uint32_t place;
        std::vector<std::uint8_t> copy;
        std::int64_t found; // offset, -1 none
    } const cases[] = {
        {"zeroed primary, copy at 6", std::vector<std::uint8_t>(512, 0), 512, 6, Fat32Boot(512, 6), 3072},
        {"4096-byte sectors", std::vector<std::uint8_t>(512, 0), 4096, 6, Fat32Boot(4096, 6), 6 * 4096},
        {"the damaged primary names sector 8", Fat32Boot(512, 8), 512, 8, Fat32Boot(512, 8), 8 * 512},
        {"an absurd field in the primary: 6", Fat32Boot(512, 900), 512, 6, Fat32Boot(512, 6), 3072},
        {"the copy names another place", {}, 512, 6, Fat32Boot(512, 7), -1},
        {"the copy gives another sector size", {}, 512, 6, Fat32Boot(1024, 6), -1},
        {"FAT16 has no backup", {}, 512, 6, Fat16Boot(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> img(16 * 4096, 0);
        std::copy(c.copy.begin(), c.copy.end(), img.begin() + std::ptrdiff_t{c.place} * c.bytes);
        const TableRead read = [&](void* dest, std::size_t count, std::int64_t at) -> std::size_t {
            if (at < 0 || static_cast<std::size_t>(at) + count > img.size()) return 0;
            std::copy_n(img.begin() + at, count, static_cast<std::uint8_t*>(dest));
            return count;
        };
        auto primary = c.primary;
        if (!primary.empty()) primary[0x1FE] = 0; // refused by the acceptance test
        const auto got = FindFat32BackupBoot(read, ByteReader(primary.data(), primary.size()));
        EXPECT_EQ(got ? got->Offset : -1, c.found);
        if (got) {
            EXPECT_EQ(got->FsName, "FAT32");
        }
    }
}

TEST(FatBootSector, WidthFromKindAndEstimatedClusters) {
    std::vector<std::uint8_t> s = Fat16Boot();
    const FatBootSector b = FatBootSector::Parse(ByteReader(s.data(), s.size()));
    const std::int64_t cluster = 4 * 512;
    struct Case {
        std::uint8_t kind;
        std::int64_t clusters;
        int width;
    } const cases[] = {
        {1, 4086, 12}, {1, 4087, 16}, {1, 1, 12}, {1, 65000, 16}, {2, 100, 32}, {0, 100, 32}, {3, 100, 32},
    };
    for (const Case& c : cases) {
        DriveInfo d;
        d.FsType = c.kind;
        d.TotalBytes = c.clusters * cluster + cluster - 1; // the estimate truncates
        EXPECT_EQ(FatWidth(d, b), c.width) << int(c.kind) << " " << c.clusters;
    }
}

TEST(FatBootSector, Layout) {
    std::vector<std::uint8_t> s = Fat16Boot();
    const FatBootSector b = FatBootSector::Parse(ByteReader(s.data(), s.size()));
    EXPECT_EQ(b.ClusterBytes(), 2048u);
    EXPECT_EQ(b.FatOffset(0), 4 * 512);
    EXPECT_EQ(b.FatOffset(1), (4 + 32) * 512);
    EXPECT_EQ(b.RootRegionOffset(), (4 + 64) * 512);
    EXPECT_EQ(b.RootRegionBytes(), 512 * 32);
    EXPECT_EQ(b.FirstDataSector(false), 4 + 64 + 32);
    EXPECT_EQ(b.DataClusters(false), (65536 - 100) / 4);

    // The root-region sector count truncates: 17 entries are 544 bytes, one sector.
    s[0x11] = 17;
    s[0x12] = 0;
    EXPECT_EQ(FatBootSector::Parse(ByteReader(s.data(), s.size())).FirstDataSector(false), 4 + 64 + 1);

    // FAT32: no fixed root, tables sized by BPB_FATSz32.
    s[0x11] = 0;
    s[0x16] = 0;
    s[0x24] = 100;
    s[0x2C] = 2;
    const FatBootSector b32 = FatBootSector::Parse(ByteReader(s.data(), s.size()));
    EXPECT_EQ(b32.FatOffset(1), (4 + 100) * 512);
    EXPECT_EQ(b32.FirstDataSector(true), 4 + 200);
    EXPECT_EQ(b32.RootCluster, 2u);
}

} // namespace
} // namespace dorvane
