// The folder walk over damaged and unusual folder trees, made by patching a real FAT16
// image: free clusters from 400 on become the folders a case needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "base/MessageIds.h"
#include "base/ReadResult.h"
#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"

#include "support/TestContext.h"

namespace dorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Entry(const char (&name11)[12], std::uint8_t attr, std::uint32_t cluster, std::uint32_t size) {
    Bytes e(32, 0);
    std::memcpy(e.data(), name11, 11);
    e[11] = attr;
    e[16] = 0x21; // 1980-01-01
    e[26] = static_cast<std::uint8_t>(cluster);
    e[27] = static_cast<std::uint8_t>(cluster >> 8);
    for (int i = 0; i < 4; ++i)
        e[28 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return e;
}

class FatWalk : public testing::Test {
  protected:
    void SetUp() override {
        if (!img.Load("fat16")) GTEST_FAIL() << "fixture fat16 missing";
        const FatBootSector b = img.Boot();
        rootSlot = b.RootRegionOffset() + 28 * 32; // the first free slot of the root
    }
    // Puts an entry in the next free root slot.
    void AddToRoot(const Bytes& e) {
        img.Patch(rootSlot, e);
        rootSlot += 32;
    }
    void Put(std::uint32_t cluster, int slot, const Bytes& e) {
        img.Patch(img.ClusterOffset(cluster) + slot * 32, e);
    }
    // A live folder at cluster with its "." and ".." entries, ending its chain there.
    void Folder(std::uint32_t cluster, std::uint32_t parent) {
        Put(cluster, 0, Entry(".          ", 0x10, cluster, 0));
        Put(cluster, 1, Entry("..         ", 0x10, parent, 0));
        img.SetEntry(cluster, 0xFFFF);
    }
    std::vector<std::string> Scan() {
        Session& s = img.Open();
        EXPECT_EQ(FatDefaultScan(test::Ctx(s)), 1);
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
            paths.push_back(test::ManifestPath(s.catalogue.At(i)));
        return paths;
    }
    static int Count(const std::vector<std::string>& paths, const std::string& p) {
        return static_cast<int>(std::count(paths.begin(), paths.end(), p));
    }

    test::FatTestImage img;
    std::int64_t rootSlot = 0;
};

TEST_F(FatWalk, SeventeenLevelsAndNoMore) {
    // DEEP01 in the root, DEEP02 in it, and so on; each holds one deleted file.
    char name[12];
    for (int level = 1; level <= 20; ++level) {
        const std::uint32_t c = 400 + static_cast<std::uint32_t>(level);
        Folder(c, level == 1 ? 0 : c - 1);
        std::snprintf(name, sizeof name,
                      "\xE5"
                      "ILE%02d  TXT",
                      level);
        Put(c, 2, Entry(reinterpret_cast<const char(&)[12]>(name), 0x20, 300, 100));
        if (level < 20) {
            std::snprintf(name, sizeof name, "DEEP%02d     ", level + 1);
            Put(c, 3, Entry(reinterpret_cast<const char(&)[12]>(name), 0x10, c + 1, 0));
        }
    }
    AddToRoot(Entry("DEEP01     ", 0x10, 401, 0));
    const std::vector<std::string> paths = Scan();
    std::string path;
    for (int level = 1; level <= 20; ++level) {
        std::snprintf(name, sizeof name, "DEEP%02d", level);
        path += "/" + std::string(name);
        std::snprintf(name, sizeof name, "_ILE%02d.TXT", level);
        // The root is the first level: DEEP16 is the 17th, DEEP17 is not entered.
        EXPECT_EQ(Count(paths, path + "/" + name), level <= 16 ? 1 : 0) << path;
    }
}

TEST_F(FatWalk, FoldersThatContainThemselvesAreWalkedOnce) {
    Folder(410, 0);
    Put(410, 2, Entry("SELF       ", 0x10, 410, 0));     // itself
    Put(410, 3, Entry("ROOT       ", 0x10, 0, 0));       // the root region
    Put(410, 4, Entry("\xE5ONE    TXT", 0x20, 300, 10)); // a deleted file to count
    AddToRoot(Entry("LOOPY      ", 0x10, 410, 0));
    AddToRoot(Entry("AGAIN      ", 0x10, 410, 0)); // a second way in
    const std::vector<std::string> paths = Scan();
    EXPECT_EQ(Count(paths, "/LOOPY/_ONE.TXT"), 1);
    EXPECT_EQ(Count(paths, "/AGAIN/_ONE.TXT"), 0);
}

TEST_F(FatWalk, ChainsThatLoopOrLeaveTheVolumeEnd) {
    // LOOP: 420 -> 421 -> 420, both clusters full of deleted entries (2 KiB = 64 slots).
    Folder(420, 0);
    img.SetEntry(420, 421);
    img.SetEntry(421, 420);
    char name[12];
    for (int slot = 2; slot < 64 + 64; ++slot) {
        std::snprintf(name, sizeof name, "\xE5%03dLOOPTXT", slot);
        Put(slot < 64 ? 420 : 421, slot % 64,
            Entry(reinterpret_cast<const char(&)[12]>(name), 0x20, 300, 10));
    }
    // AWAY: its chain points far past the last cluster.
    Folder(430, 0);
    img.SetEntry(430, 0xFFEE);
    for (int slot = 2; slot < 64; ++slot)
        Put(430, slot, Entry("\xE5WAY    TXT", 0x20, 300, 10));
    AddToRoot(Entry("LOOP       ", 0x10, 420, 0));
    AddToRoot(Entry("AWAY       ", 0x10, 430, 0));
    const std::vector<std::string> paths = Scan();
    EXPECT_EQ(Count(paths, "/LOOP/_002LOOP.TXT"), 1);
    EXPECT_EQ(Count(paths, "/LOOP/_127LOOP.TXT"), 1);
    EXPECT_EQ(Count(paths, "/AWAY/_WAY.TXT"), 62);
}

TEST_F(FatWalk, DeletedFolderWhoseClusterHoldsOtherDataYieldsNothing) {
    // The cluster of a deleted folder now starts with a file entry, not ".".
    Put(440, 0, Entry("\xE5THER   TXT", 0x20, 300, 10));
    Put(440, 1, Entry("\xE5NOTHER TXT", 0x20, 300, 10));
    AddToRoot(Entry("\xE5"
                    "EUSED     ",
                    0x10, 440, 0));
    // A deleted folder that is still whole lists even its live-looking files.
    Put(441, 0, Entry(".          ", 0x10, 441, 0));
    Put(441, 1, Entry("..         ", 0x10, 0, 0));
    Put(441, 2, Entry("KEPT    TXT", 0x20, 300, 10));
    AddToRoot(Entry("\xE5"
                    "HOLE      ",
                    0x10, 441, 0));
    const std::vector<std::string> paths = Scan();
    for (const std::string& p : paths)
        EXPECT_EQ(p.find("/_EUSED/"), std::string::npos) << p;
    EXPECT_EQ(Count(paths, "/_HOLE/KEPT.TXT"), 1);
}

TEST_F(FatWalk, BadNamesAndAttributesAreSkipped) {
    AddToRoot(Entry("\xE5"
                    "A:B    TXT",
                    0x20, 300, 10));
    AddToRoot(Entry("\xE5"
                    "RES    TXT",
                    0x60, 300, 10)); // reserved attribute bit
    AddToRoot(Entry("\xE5"
                    "LABEL  TXT",
                    0x28, 300, 10)); // volume bit on a file
    AddToRoot(Entry("\xE5"
                    "GOOD   TXT",
                    0x20, 300, 10));
    const std::vector<std::string> paths = Scan();
    EXPECT_EQ(Count(paths, "/_A:B.TXT"), 0);
    EXPECT_EQ(Count(paths, "/_RES.TXT"), 0);
    EXPECT_EQ(Count(paths, "/_LABEL.TXT"), 0);
    EXPECT_EQ(Count(paths, "/_GOOD.TXT"), 1);
}

TEST_F(FatWalk, RootRegionEndsAfterItsEntries) {
    // Fill the root to its last slot (deleted empty entries list nothing), end it with an
    // orphan long-name piece, and put a deleted file right after the region: gathering the
    // long name must not run past the region or start it again.
    const FatBootSector b = img.Boot();
    for (std::int64_t at = rootSlot; at < b.RootRegionOffset() + b.RootRegionBytes() - 32; at += 32)
        img.Patch(at, Entry("\xE5"
                            "FILLER    ",
                            0x20, 0, 0));
    Bytes piece = Entry("\xE5"
                        "LONG      ",
                        0x0F, 0, 0);
    piece[1] = 'x';
    img.Patch(b.RootRegionOffset() + b.RootRegionBytes() - 32, piece);
    img.Patch(b.RootRegionOffset() + b.RootRegionBytes(), Entry("\xE5"
                                                                "VERRUN TXT",
                                                                0x20, 300, 10));
    const std::vector<std::string> paths = Scan();
    EXPECT_EQ(Count(paths, "/_VERRUN.TXT"), 0);
    // The first data cluster is /Documents, which does list it; nothing comes twice.
    EXPECT_EQ(Count(paths, "/Documents/_VERRUN.TXT"), 1);
    for (const std::string& p : paths)
        EXPECT_EQ(Count(paths, p), 1) << p;
}

TEST_F(FatWalk, QueuedFoldersLimitTheListing) {
    Session& s = img.Open();
    s.queuedFolders = {"c:\\photos\\"};
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);
    ASSERT_GT(s.catalogue.Count(), 0u);
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        EXPECT_EQ(s.catalogue.At(i).FolderText(), "C:\\Photos\\") << s.catalogue.At(i).Name;
}

TEST_F(FatWalk, RecordsCarryWhereTheyWereFound) {
    Session& s = img.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);
    ASSERT_FALSE(img.log.lines.empty());
    EXPECT_EQ(img.log.lines.back(), s.Msg(msg::Analyzing));
    ASSERT_FALSE(img.log.progress.empty());
    EXPECT_EQ(img.log.progress.front(), 0);
    EXPECT_EQ(img.log.progress.back(), 100);
    for (int p : img.log.progress)
        EXPECT_TRUE(p >= 0 && p <= 100);
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const FileInfo& f = s.catalogue.At(i);
        EXPECT_EQ(f.Source, 1);
        EXPECT_EQ(f.RecordId, static_cast<std::int32_t>(i));
        EXPECT_EQ(f.RecordSector, -1);
        EXPECT_GT(f.Created, 43830.0); // 2020 on
        EXPECT_GE(f.ParentId, 5);
    }
    // The root is folder 5 under 4, named by the drive.
    const std::vector<FolderInfo>& folders = s.catalogue.Folders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders[0].Id, 5);
    EXPECT_EQ(folders[0].ParentId, 4);
    EXPECT_EQ(folders[0].Name, "C:");
    EXPECT_EQ(folders[0].Location, 0);
    const auto old = std::find_if(folders.begin(), folders.end(),
                                  [](const FolderInfo& f) { return f.Name == "Old Stuff"; });
    ASSERT_NE(old, folders.end());
    EXPECT_TRUE(old->Deleted);
}

TEST(FatDamaged, RefusedBootSectorIsReported) {
    for (const std::pair<int, std::uint8_t>& patch :
         std::vector<std::pair<int, std::uint8_t>>{{0x0D, 3}, {0x1FE, 0}}) {
        test::FatTestImage img;
        LOAD_FAT_FIXTURE_OR_SKIP(img, "fat16");
        img.Patch(patch.first, {patch.second});
        Session& s = img.Open();
        s.drives[0].FsType = 1; // as the drive list had it before the damage
        EXPECT_EQ(FatDefaultScan(test::Ctx(s)), 0);
        EXPECT_EQ(s.catalogue.Count(), 0u);
        ASSERT_FALSE(img.log.lines.empty());
        EXPECT_EQ(img.log.lines.back(), s.Msg(msg::FatBpbFailed));
    }
}

TEST(FatDamaged, TruncatedAndOversizedStructuresEndQuietly) {
    struct Case {
        const char* what;
        const char* image;
        std::int64_t truncate; // 0: keep
        std::int64_t at;
        Bytes bytes;
    } const cases[] = {
        {"image cut in the middle of the data", "fat16", 512 * 1024, 0, {}},
        {"image cut inside the first table", "fat12", 2048, 0, {}},
        {"FAT12 table claiming 65535 sectors", "fat12", 0, 0x16, {0xFF, 0xFF}},
        {"FAT32 root cluster past the end", "fat32", 0, 0x2C, {0xF0, 0xFF, 0xFF, 0x0F}},
        {"FAT32 root cluster 0", "fat32", 0, 0x2C, {0, 0, 0, 0}},
        {"128 sectors per cluster", "fat16", 0, 0x0D, {128}},
        {"no reserved sectors left for tables", "fat16", 0, 0x0E, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FatTestImage img;
        LOAD_FAT_FIXTURE_OR_SKIP(img, c.image);
        if (c.truncate) img.Truncate(c.truncate);
        if (!c.bytes.empty()) img.Patch(c.at, c.bytes);
        Session& s = img.Open();
        if (s.drives.empty()) continue; // not even listed as a drive
        s.drives[0].FsType = std::string(c.image) == "fat32" ? 2 : 1;
        const int r = FatDefaultScan(test::Ctx(s));
        EXPECT_GE(r, 0);
        for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
            test::VectorSink sink;
            const int result = ReadFatFileData(test::Ctx(s), s.catalogue.At(i), sink, false);
            // Whole when it says so; never more, and nothing past the end of a cut image.
            if (result == kReadOk) {
                EXPECT_EQ(sink.Written(), s.catalogue.At(i).Size);
            }
            EXPECT_LE(sink.Written(), s.catalogue.At(i).Size);
        }
    }
}

} // namespace
} // namespace dorvane
