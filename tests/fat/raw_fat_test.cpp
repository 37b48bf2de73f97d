// The FAT32 side of the cluster scan over real images: the table lookups and ratings
// through the raw reader, the folder walk of a volume whose boot sector is gone or whose
// partition is recorded one track early, the recognition of entries in raw blocks, and
// the data reader of what they list.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <optional>

#include "base/ReadResult.h"
#include "engine/RawAccess.h"
#include "fat/FatEntryScan.h"
#include "fat/FatTestImage.h"
#include "fat/FatUseMap.h"
#include "fat/FoundFatRating.h"
#include "fat/RawFatData.h"
#include "fat/RawFatTable.h"
#include "fat/RawFatVolume.h"
#include "support/FailingSource.h"
#include "support/TestContext.h"
#include "volume/VolumeProbe.h"

namespace dorvane {
namespace {

using test::ExpectedPath;
using test::FatTestImage;
using test::FindRecord;
using test::ManifestRow;

// The drive as the cluster scan sees it: raw reader open, probed, tables preloaded.
ScanContext& OpenRaw(Session& s) {
    ScanContext& ctx = test::Ctx(s);
    EXPECT_TRUE(RawOpen(ctx));
    EXPECT_TRUE(ProbeVolume(ctx.drive, *ctx.raw));
    LoadRawFatTables(ctx);
    return ctx;
}

std::uint32_t FirstCluster(const ManifestRow& row) {
    return static_cast<std::uint32_t>(std::stoul(row.Tag("clusters")));
}

// Deleted files whose entries and bytes survive in place, and every live file.
bool Recoverable(const ManifestRow& row) {
    if (row.Folder() || row.size == 0) return false;
    return row.state == "live" || (row.overwritten == "no" && !row.Has("fragmented"));
}

void ExpectWalkGivesFilesBack(Session& s, ScanContext& ctx, const std::vector<ManifestRow>& manifest) {
    int checked = 0;
    for (const ManifestRow& row : manifest) {
        if (!Recoverable(row)) continue;
        const std::string path = ExpectedPath(row, manifest, false);
        SCOPED_TRACE(path);
        const FileInfo* f = FindRecord(s, path);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Source, kSourceRawFat);
        EXPECT_EQ(f->Exists, row.state == "live");
        if (row.state == "live") {
            EXPECT_EQ(f->Condition, 100);
        }
        test::VectorSink sink;
        EXPECT_EQ(CopyRawFatFileData(ctx, *f, sink, true), kReadOk);
        EXPECT_EQ(test::Sha256Hex(sink.bytes), row.sha256);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// fat32_4k_sector keeps its backup at 6 of its own 4 KiB sectors.
class RawFatWalkNoBoot : public testing::TestWithParam<const char*> {};

TEST_P(RawFatWalkNoBoot, AVolumeWithoutItsBootSectorGivesItsFilesBackWithTheirFolders) {
    FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, GetParam());
    img.Patch(0, std::vector<std::uint8_t>(512, 0));
    const auto manifest = test::LoadManifest(GetParam());
    Session& s = img.Open();
    s.settings.detectExistingFiles = true;
    ScanContext& ctx = OpenRaw(s);
    ASSERT_EQ(ctx.drive.Fat32Found, 1) << "the backup at sector 6";
    AnalyzeFat32Tables(ctx);
    EXPECT_NE(std::find(img.log.lines.begin(), img.log.lines.end(), "Begin surface scan ..."),
              img.log.lines.end());
    ExpectWalkGivesFilesBack(s, ctx, manifest);
    EXPECT_EQ(FindRecord(s, "/empty.txt"), nullptr) << "zero-sized files only when asked";
    // Every first cluster the walk met is marked for the surface scan.
    const FileInfo* readme = FindRecord(s, "/README.TXT");
    ASSERT_NE(readme, nullptr);
    EXPECT_TRUE(ClusterMarked(ctx, static_cast<std::uint32_t>(readme->Location)));

    // Without "Detect existing files" only the deleted ones (the data reader closed the
    // raw reader).
    ASSERT_TRUE(RawOpen(ctx));
    LoadRawFatTables(ctx);
    s.catalogue.ClearCatalogue();
    s.settings.detectExistingFiles = false;
    AnalyzeFat32Tables(ctx);
    ASSERT_GT(s.catalogue.Count(), 0u);
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        EXPECT_FALSE(s.catalogue.At(i).Exists) << s.catalogue.At(i).Name;
}

INSTANTIATE_TEST_SUITE_P(Images, RawFatWalkNoBoot, ::testing::Values("fat32", "fat32_4k_sector"));

TEST(RawFatWalk, APartitionRecordedOneTrackEarlyIsFoundAndWalked) {
    FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "mbr_shifted");
    const auto manifest = test::LoadManifest("mbr_shifted");
    Session& s = img.Open();
    ASSERT_EQ(s.drives.size(), 1u);
    EXPECT_EQ(s.drives[0].ExtentOffset, 2048 * 512);
    s.settings.detectExistingFiles = true;
    ScanContext& ctx = OpenRaw(s);
    EXPECT_EQ(ctx.drive.Fat32Found, 1);
    EXPECT_EQ(ctx.drive.RegionStart, 2111 * 512);
    AnalyzeFat32Tables(ctx);
    ExpectWalkGivesFilesBack(s, ctx, manifest);
}

class RawFatTableTest : public testing::Test {
  protected:
    static constexpr std::uint32_t kFree = 60000; // a stretch the fixture never used
    void SetUp() override {
        ASSERT_TRUE(img.Load("fat32"));
        img.SetEntry(kFree, 0, {0});
        img.SetEntry(kFree, 0x1234, {1});
        img.SetEntry(kFree + 1, 0x0FFFFFFF);
        img.SetEntry(kFree + 2, 0x2222, {0});
        img.SetEntry(kFree + 2, 0x3333, {1});
        img.SetEntry(kFree + 11, kFree + 20); // a file's second cluster, now in use
        img.SetEntry(kFree + 51, 0x0FFFFFFF);
        Session& s = img.Open();
        ctx = &OpenRaw(s);
        ASSERT_EQ(ctx->drive.Fat32Found, 1);
        *ctx->fatSecondCopyOnly = false;
    }
    std::optional<std::uint32_t> Next(std::uint32_t c, bool freeWins) {
        return RawNextCluster(*ctx, c, freeWins);
    }
    FatTestImage img;
    ScanContext* ctx = nullptr;
};

TEST_F(RawFatTableTest, CopiesAreArbitratedByTheModeAndFreeWins) {
    struct Case {
        const char* what;
        std::uint32_t cluster;
        bool freeWins;
        std::uint32_t want;
    } cases[] = {
        {"equal copies", kFree + 1, false, 0x0FFFFFFF},
        {"equal copies, free wins", kFree + 1, true, 0x0FFFFFFF},
        {"differ, second wins", kFree, false, 0x1234},
        {"differ, one free: free wins", kFree, true, 0},
        {"differ, none free", kFree + 2, true, 0x3333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Next(c.cluster, c.freeWins), c.want);
    }
    *ctx->fatSecondCopyOnly = true;
    EXPECT_EQ(Next(kFree, true), 0x1234u) << "second copy only";
    ctx->drive.FatCount = 1;
    EXPECT_EQ(Next(kFree, true), 0u) << "one copy";
    EXPECT_EQ(Next(kFree + 2, false), 0x2222u);
    ctx->drive.Fat32Found = 0;
    EXPECT_EQ(Next(kFree + 2, false), kFree + 3) << "no table: the next cluster";
}

TEST_F(RawFatTableTest, AnUnreadableCopyFallsBackAndNoneIsNoAnswer) {
    // The same image through a device whose first table copy fails where kFree lies.
    const std::vector<std::uint8_t> bytes = img.Read(0, 40 << 20);
    const DriveInfo& d = ctx->drive;
    const std::int64_t entry = static_cast<std::int64_t>(d.FatReserved) * 512 + std::int64_t{kFree} * 4;
    const std::int64_t second = entry + std::int64_t{d.FatSize} * 512;
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both);
        std::vector<test::ByteRange> bad{{entry, 4}};
        if (both) bad.push_back({second, 4});
        ctx->raw->Open(std::make_shared<test::FailingSource>(std::make_shared<MemorySource>(bytes), bad));
        const auto v = Next(kFree + 4096, false); // another page of the table
        if (both)
            EXPECT_FALSE(Next(kFree, false).has_value());
        else
            EXPECT_EQ(Next(kFree, true), 0x1234u) << "copy 2 read instead of copy 1: the copies agree";
        EXPECT_TRUE(v.has_value());
    }
}

TEST_F(RawFatTableTest, ConditionCountsFreeClustersOnly) {
    // 3 clusters from kFree + 10: the second links on (in use), the third is free.
    EXPECT_EQ(RawCondition(*ctx, kFree + 10, 3 * 512), 66);
    EXPECT_EQ(RawCondition(*ctx, kFree + 10, 0), 100);
    EXPECT_EQ(RawCondition(*ctx, kFree + 12, 2 * 512 - 1), 100);
    // An end-of-chain value: the last cluster of a live file.
    EXPECT_EQ(RawCondition(*ctx, kFree + 1, 512), 0);
    // Past the volume's cluster count (its total bytes in clusters) nothing counts.
    const auto last = static_cast<std::uint32_t>(ctx->drive.FatClusters);
    EXPECT_EQ(RawCondition(*ctx, last - 1, 4 * 512), 50);
    ctx->drive.FatSectorsPerCluster = 0;
    EXPECT_EQ(RawCondition(*ctx, kFree, 512), kConditionUnknown);
}

// Entries found on the surface, rated in the numbering there now and in an older one of
// 1 KiB clusters starting a sector later (each old cluster over two of the new ones).
TEST_F(RawFatTableTest, FoundFilesCountWhatTheTableLeavesFreeAndNoBetterClaimTook) {
    FatUseMap use;
    ASSERT_TRUE(use.Load(*ctx));
    EXPECT_TRUE(use.InUse(kFree + 11));
    EXPECT_FALSE(use.InUse(kFree)) << "copies differ, one free: free wins";
    const DriveInfo& d = ctx->drive;
    const FatGeometry now{d.FatDataStart, 1};
    const FatGeometry old{d.FatDataStart + 1, 2};
    FoundFatRater rater(*ctx, use, {now, old}, 0);
    const double day = 43831; // 2020-01-01
    struct Case {
        const char* what;
        int geometry;
        std::int64_t first;
        std::int64_t size;
        double created;
        bool former;
        int want;
    } cases[] = {
        {"the second of three clusters is in use", 0, kFree + 10, 3 * 512, day, true, 66},
        {"an end-of-chain value is a live file's", 0, kFree + 1, 512, day, true, 0},
        {"old cluster over a new one in use", 1, (kFree + 50) / 2, 3 * 1024, day, true, 66},
        {"ran into a live neighbour", 0, kFree + 20, 4 * 512, day, true, 50},
        {"the neighbour", 0, kFree + 22, 2 * 512, day, true, 100},
        {"deleted, newer", 0, kFree + 30, 3 * 512, day + 1, false, 100},
        {"deleted, older, under the newer", 0, kFree + 31, 2 * 512, day, false, 0},
        {"under a file the new volume deleted", 0, kFree + 40, 2 * 512, day + 100, false, 0},
        {"a size larger than the data area", 0, kFree + 60, 0xFFFFFFFF, day + 200, false, 0},
        {"where that size would have reached: it claims nothing", 0, kFree + 70, 2 * 512, day, false, 100},
    };
    rater.ClaimCurrent(100, kFree + 40, 2 * 512, day);
    for (std::uint32_t i = 0; i < std::size(cases); ++i)
        rater.Claim(i, cases[i].geometry, cases[i].first, cases[i].size, cases[i].created, 0,
                    cases[i].former);
    rater.Settle();
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(rater.Rate(i, cases[i].geometry, cases[i].first, cases[i].size), cases[i].want);
    }
    FatUseMap none;
    FoundFatRater blind(*ctx, none, {now}, 0);
    blind.Settle();
    EXPECT_EQ(blind.Rate(0, 0, kFree + 10, 512), kConditionUnknown) << "no table to rate by";
}

TEST(RawFatData, FailuresAreReportedAndNeverRatedExcellent) {
    FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat32");
    const auto manifest = test::LoadManifest("fat32");
    const std::int64_t cut = 795648; // inside /big-chain.txt
    img.Truncate(cut);
    Session& s = img.Open();
    s.settings.detectExistingFiles = true;
    ScanContext& ctx = OpenRaw(s);
    AnalyzeFat32Tables(ctx);
    for (const ManifestRow& row : manifest) {
        if (row.Folder() || row.size == 0 || row.state != "deleted" || row.overwritten != "no") continue;
        const FileInfo* f = FindRecord(s, ExpectedPath(row, manifest, false));
        if (!f) continue;
        if (img.ClusterOffset(FirstCluster(row)) + 512 > cut) {
            EXPECT_LT(f->Condition, 100) << row.path;
        }
    }
    const FileInfo* big = FindRecord(s, "/big-chain.txt");
    ASSERT_NE(big, nullptr);
    test::VectorSink sink;
    EXPECT_EQ(CopyRawFatFileData(ctx, *big, sink, true), kReadVolumeError);
    EXPECT_EQ(sink.bytes.size(), static_cast<std::size_t>(big->Size)) << "zeros where the image ends";

    FileInfo far = *big;
    far.Location = 0x0FFFFFF8; // an end-of-chain value as first cluster
    test::VectorSink none;
    EXPECT_EQ(CopyRawFatFileData(ctx, far, none, true), kReadVolumeError);
    EXPECT_TRUE(none.bytes.empty());

    test::VectorSink full(100);
    EXPECT_EQ(CopyRawFatFileData(ctx, *big, full, true), kReadWriteFailed);

    // Closed, as between two files of a recovery: the reader opens the device by its name.
    ctx.raw->Close();
    ctx.drive.DeviceName = "/nonexistent/dorvane.img";
    test::VectorSink unopened;
    EXPECT_EQ(CopyRawFatFileData(ctx, *big, unopened, true), kReadDiskOpen);
}

// Entries recognised in a raw block, on a drive without a FAT32 boot sector.
class FatEntryBlock : public testing::Test {
  protected:
    using Slot = std::array<std::uint8_t, 32>;
    static constexpr std::uint16_t kJan2020 = (40 << 9) | (1 << 5) | 1;

    void SetUp() override {
        own.drive.SectorBytes = 512;
        own.drive.FatClusters = 1000;
        own.drive.TotalSectors = 100000;
        own.drive.FatDataStart = 5000;
        scan = FatEntryScan::Begin(own.ctx);
    }
    static Slot Short(const char* name11, std::uint32_t cluster, std::uint32_t size, std::uint8_t attr = 0x20,
                      std::uint16_t created = kJan2020) {
        Slot e{};
        std::memcpy(e.data(), name11, 11);
        e[11] = attr;
        e[16] = static_cast<std::uint8_t>(created);
        e[17] = static_cast<std::uint8_t>(created >> 8);
        e[20] = static_cast<std::uint8_t>(cluster >> 16);
        e[21] = static_cast<std::uint8_t>(cluster >> 24);
        e[26] = static_cast<std::uint8_t>(cluster);
        e[27] = static_cast<std::uint8_t>(cluster >> 8);
        for (int i = 0; i < 4; ++i)
            e[28 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        e[24] = e[16];
        e[25] = e[17];
        return e;
    }
    // A long-name piece holding up to 13 ASCII characters, carrying the checksum of the
    // short name it belongs to.
    static Slot Piece(std::uint8_t first, const std::string& text, const Slot& owner) {
        Slot e{};
        e[0] = first;
        e[11] = 0x0F;
        e[13] = ShortNameChecksum(owner.data());
        static constexpr int kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (std::size_t i = 0; i < 13; ++i) {
            const std::uint16_t u = i < text.size()    ? static_cast<std::uint8_t>(text[i])
                                    : i == text.size() ? 0
                                                       : 0xFFFF;
            e[kAt[i]] = static_cast<std::uint8_t>(u);
            e[kAt[i] + 1] = static_cast<std::uint8_t>(u >> 8);
        }
        return e;
    }
    std::vector<std::string> Examine(const std::vector<Slot>& slots, std::int64_t sector = 0) {
        std::vector<std::uint8_t> block;
        for (const Slot& e : slots)
            block.insert(block.end(), e.begin(), e.end());
        const std::size_t before = scan.entries.size();
        ExamineFatEntries(own.ctx, scan, block.data(), block.size(), sector);
        std::vector<std::string> names;
        for (std::size_t i = before; i < scan.entries.size(); ++i)
            names.push_back(scan.entries[i].Name);
        return names;
    }

    Session session;
    test::OwnContext own{session};
    FatEntryScan scan;
};

TEST_F(FatEntryBlock, AcceptsPlausibleEntriesOnly) {
    using Names = std::vector<std::string>;
    Slot badTime = Short("LATE    TXT", 20, 100);
    badTime[15] = 0xC0; // 24 o'clock
    struct Case {
        const char* what;
        Slot entry;
        Names want;
    } cases[] = {
        {"live short name", Short("README  TXT", 10, 100), {"README.TXT"}},
        {"deleted short name",
         Short("\xE5"
               "ELETED TXT",
               11, 100),
         {"_ELETED.TXT"}},
        {"no attributes", Short("PLAIN   TXT", 12, 100, 0x00), {}},
        {"a folder", Short("FOLDER     ", 13, 0, 0x10), {"FOLDER"}},
        {"a folder with a size", Short("SIZED      ", 13, 10, 0x10), {}},
        {"a volume label", Short("LABEL      ", 13, 0, 0x08), {}},
        {"created before 2000", Short("OLD     TXT", 14, 100, 0x20, (19 << 9) | (1 << 5) | 1), {}},
        {"created after now", Short("LATER   TXT", 15, 100, 0x20, (70 << 9) | (1 << 5) | 1), {}},
        {"an hour past the day", badTime, {}},
        {"cluster 0", Short("ZERO    TXT", 0, 100), {}},
        // A volume formatted over may have had smaller clusters: up to one per sector.
        {"cluster past the volume, inside the region", Short("FAR     TXT", 5000, 100), {"FAR.TXT"}},
        {"cluster past the region", Short("FARTHER TXT", 100002, 100), {}},
        {"larger than the region", Short("HUGE    TXT", 30, 100000u * 512 + 1), {}},
        {"hostile high word", Short("HIGH    TXT", 0xFFFF0010, 100), {}},
        {"size 0", Short("EMPTY   TXT", 16, 0), {}},
        {"lower case", Short("readme  txt", 17, 100), {}},
        {"blank inside", Short("READ ME TXT", 18, 100), {}},
        {"a question mark", Short("READ?   TXT", 19, 100), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Examine({c.entry}), c.want);
    }
    ASSERT_EQ(scan.entries.size(), 4u);
    EXPECT_EQ(scan.entries[0].Offset, 0);
    EXPECT_EQ(Examine({Short("AGAIN   TXT", 10, 100)}, 7), Names{"AGAIN.TXT"})
        << "the tree tells copies apart";
    EXPECT_EQ(scan.entries.back().Offset, 7 * 512);
}

TEST_F(FatEntryBlock, LongNamesAreGatheredFromTheirPieces) {
    const Slot deletedShort = Short("\xE5"
                                    "DELET~1TXT",
                                    20, 10);
    const std::vector<std::string> deleted = Examine(
        {Piece(0xE5, "name.txt", deletedShort), Piece(0xE5, "A deleted lon", deletedShort), deletedShort});
    EXPECT_EQ(deleted, std::vector<std::string>{"A deleted lonname.txt"});
    const Slot liveShort = Short("ALIVEL~1TXT", 21, 10);
    const std::vector<std::string> live =
        Examine({Piece(0x42, "ame.txt", liveShort), Piece(0x01, "A live long n", liveShort), liveShort});
    EXPECT_EQ(live, std::vector<std::string>{"A live long name.txt"});
    // Pieces of a deleted name cut by a live one: the live name starts afresh.
    const Slot kept = Short("KEPT    TXT", 22, 10);
    const std::vector<std::string> mixed =
        Examine({Piece(0xE5, "lost", deletedShort), Piece(0x41, "kept.txt", kept), kept});
    EXPECT_EQ(mixed, std::vector<std::string>{"kept.txt"});
    // Live pieces of another short name are no name of this one.
    const Slot other = Short("OTHER   TXT", 23, 10);
    EXPECT_EQ(Examine({Piece(0x41, "not mine.txt", kept), other}), std::vector<std::string>{"OTHER.TXT"});
    EXPECT_TRUE(Examine({Piece(0xE5, "at the end", deletedShort)}).empty());
    std::uint8_t tiny[31] = {};
    ExamineFatEntries(own.ctx, scan, tiny, sizeof tiny, 0);
}

// What the tree needs to join a folder's clusters: its "." and ".." where a sector starts,
// and names cut where a sector ends.
TEST_F(FatEntryBlock, FolderStartsAndNamesCutAtASectorsEnd) {
    Slot dot = Short(".          ", 300, 0, 0x10);
    Slot dotdot = Short("..         ", 299, 0, 0x10);
    std::vector<Slot> sector(16, Slot{});
    sector[0] = dot;
    sector[1] = dotdot;
    const Slot named = Short("SPLITN~1TXT", 40, 100);
    sector[14] = Piece(0x43, "end.txt", named);
    sector[15] = Piece(0x02, " name at the ", named);
    Examine(sector, 1000);
    ASSERT_EQ(scan.folders.size(), 1u);
    EXPECT_EQ(scan.folders[0].Offset, 1000 * 512);
    EXPECT_EQ(scan.folders[0].Self, 300u);
    EXPECT_EQ(scan.folders[0].Parent, 299u);
    ASSERT_EQ(scan.heads.size(), 1u);
    EXPECT_EQ(scan.heads[0].End, 1001 * 512);
    EXPECT_EQ(scan.heads[0].Text, " name at the end.txt");
    EXPECT_EQ(scan.heads[0].LowestOrdinal, 2);
    // The rest of it starts the next sector (here read in another block).
    const std::vector<std::string> rest = Examine({Piece(0x01, "A long split", named), named}, 1001);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_TRUE(scan.entries.back().OpenStart);
    EXPECT_EQ(scan.entries.back().NameFrom, 1);
    // "." and ".." elsewhere than at a sector's start are no folder's start.
    sector.assign(3, Slot{});
    sector[1] = dot;
    sector[2] = dotdot;
    Examine(sector, 2000);
    EXPECT_EQ(scan.folders.size(), 1u);
}

TEST_F(FatEntryBlock, AVolumeLabelMarksWhereTheDataAreaBegins) {
    Slot label = Short("OLDVOL     ", 0, 0, 0x08, 0);
    label[24] = static_cast<std::uint8_t>(kJan2020);
    label[25] = static_cast<std::uint8_t>(kJan2020 >> 8);
    std::vector<Slot> slots(40, Slot{});
    slots[33] = label; // sector 2 of a block starting at sector 1000
    EXPECT_TRUE(Examine(slots, 1000).empty());
    EXPECT_EQ(own.drive.FatDataStart, 1002u);
    EXPECT_TRUE(Examine(slots, 4000).empty());
    EXPECT_EQ(own.drive.FatDataStart, 1002u) << "only lowered";
    // mkfs.fat stamps its label with a creation time too; one from the future is no label.
    slots[33][14] = slots[33][22];
    slots[33][16] = slots[33][24];
    slots[33][17] = slots[33][25];
    EXPECT_TRUE(Examine(slots, 500).empty());
    EXPECT_EQ(own.drive.FatDataStart, 502u);
    slots[33][17] = 0xF0; // 2100
    EXPECT_TRUE(Examine(slots, 300).empty());
    EXPECT_EQ(own.drive.FatDataStart, 502u);
    own.drive.Fat32Found = 1;
    EXPECT_TRUE(Examine(slots, 10).empty());
    EXPECT_EQ(own.drive.FatDataStart, 502u) << "a boot sector's value stays";
}

} // namespace
} // namespace dorvane
