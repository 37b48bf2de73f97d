// Table lookups on real images: FAT12 words, free entries, the two copies.

#include <gtest/gtest.h>

#include "fat/FatTestImage.h"
#include "fat/FatVolume.h"

#include "support/TestContext.h"

namespace dorvane {
namespace {

std::unique_ptr<FatVolume> OpenVolume(Session& s) {
    FatOpenStatus status;
    std::unique_ptr<FatVolume> v = FatVolume::Open(test::Ctx(s), true, status);
    EXPECT_EQ(status, FatOpenStatus::Ready);
    return v;
}

TEST(FatTable, Fat12EntriesShareWords) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat12");
    // Clusters 2 and 3 live in bytes 3..5 of each copy: 0x123 and 0x456.
    const FatBootSector b = img.Boot();
    for (int k : {0, 1})
        img.Patch(b.FatOffset(k) + 3, {0x23, 0x61, 0x45});
    Session& s = img.Open();
    std::unique_ptr<FatVolume> v = OpenVolume(s);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Width(), 12);
    EXPECT_EQ(v->ReadFatEntry(0, 2, false), 0x123u); // low 12 bits of the word at byte 3
    EXPECT_EQ(v->ReadFatEntry(0, 3, false), 0x456u); // high 12 bits of the word at byte 4
    EXPECT_EQ(v->NextCluster(3, false), 0x456u);
    EXPECT_EQ(v->EndValue(), 0xFF7u);
    // Beyond what a 12-bit entry can name there is nothing.
    EXPECT_EQ(v->ReadFatEntry(0, 0x2000, false), 0u);
}

TEST(FatTable, FreeEntriesAsEndByKind) {
    for (const char* name : {"fat12", "fat16", "fat32"}) {
        test::FatTestImage img;
        LOAD_FAT_FIXTURE_OR_SKIP(img, name);
        Session& s = img.Open();
        std::unique_ptr<FatVolume> v = OpenVolume(s);
        ASSERT_TRUE(v);
        const std::uint32_t free = v->MaxCluster(); // the last cluster of a nearly empty volume
        ASSERT_EQ(v->NextCluster(free, false), 0u) << name;
        // FAT12 and FAT16 alike give 0xFFF8; FAT32 0x0FFFFFF8.
        EXPECT_EQ(v->NextCluster(free, true), std::string(name) == "fat32" ? 0x0FFFFFF8u : 0xFFF8u) << name;
    }
}

TEST(FatTable, SecondCopyWinsWhereTheyDiffer) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat16");
    img.SetEntry(300, 0xFFFF, {1}); // free in copy 1, end of chain in copy 2
    img.SetEntry(301, 0xFFFF, {0}); // the other way round
    Session& s = img.Open();
    std::unique_ptr<FatVolume> v = OpenVolume(s);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ReadFatEntry(0, 300, false), 0u);
    EXPECT_EQ(v->ReadFatEntry(1, 300, false), 0xFFFFu);
    EXPECT_EQ(v->NextCluster(300, false), 0xFFFFu);
    EXPECT_EQ(v->NextCluster(301, false), 0u); // also when copy 1 ends a chain there
    EXPECT_EQ(v->NextCluster(301, true), 0xFFF8u);
    s.fatSecondCopyOnly = true;
    EXPECT_EQ(v->NextCluster(300, false), 0xFFFFu);
    EXPECT_EQ(v->NextCluster(301, false), 0u);
}

TEST(FatTable, OneCopyIsNeverCompared) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat16");
    img.SetEntry(300, 0xFFFF, {0});
    img.Patch(0x10, {1}); // BPB_NumFATs
    Session& s = img.Open();
    std::unique_ptr<FatVolume> v = OpenVolume(s);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->NextCluster(300, false), 0xFFFFu);
    s.fatSecondCopyOnly = true;
    EXPECT_EQ(v->NextCluster(300, false), 0xFFFFu);
}

TEST(FatTable, UnreadableCopyFallsBackToTheOther) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat32");
    img.SetEntry(40, 41, {0});
    // Copy 2 moved past the end of the volume: BPB_FATSz32 of a size no volume has room for.
    img.PatchLe(0x24, 0x00800000, 4);
    Session& s = img.Open();
    std::unique_ptr<FatVolume> v = OpenVolume(s);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ReadFatEntry(1, 40, false), 41u);
    EXPECT_EQ(v->NextCluster(40, false), 41u);
}

TEST(FatTable, Fat32EntriesIgnoreTheReservedTopBits) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat32");
    img.SetEntry(40, 0xF0000029);
    Session& s = img.Open();
    std::unique_ptr<FatVolume> v = OpenVolume(s);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->NextCluster(40, false), 0x29u);
}

TEST(FatTable, ClusterOffsetsFollowTheLayout) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat16");
    Session& s = img.Open();
    std::unique_ptr<FatVolume> v = OpenVolume(s);
    ASSERT_TRUE(v);
    const FatBootSector b = img.Boot();
    EXPECT_EQ(v->ClusterOffset(2), b.FirstDataSector(false) * b.BytesPerSector);
    EXPECT_EQ(v->ClusterOffset(3) - v->ClusterOffset(2), b.ClusterBytes());
    EXPECT_EQ(v->RootRegionOffset(), (b.ReservedSectors + b.NumFats * b.FatSize16) * b.BytesPerSector);
    EXPECT_TRUE(v->ValidCluster(2));
    EXPECT_FALSE(v->ValidCluster(1));
    EXPECT_FALSE(v->ValidCluster(std::uint64_t{v->MaxCluster()} + 1));
}

} // namespace
} // namespace dorvane
