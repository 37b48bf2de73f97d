// The folders of FAT entries found on a volume's surface, rebuilt from what the blocks
// held: the numbering the folders' "." entries agree on, paths as far as folders survive,
// clusters tied to a folder by a name that runs on into them or by a subfolder, and every
// chain bounded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/Session.h"
#include "base/MessageIds.h"
#include "fat/FatGeometry.h"
#include "fat/FoundFatTree.h"
#include "support/TestContext.h"

namespace dorvane {
namespace {

constexpr std::uint32_t kSector = 512;
const FatGeometry kNow{100, 1}; // cluster c at sector 100 + c - 2

std::int64_t At(std::int64_t cluster, std::int64_t slot = 0) {
    return kNow.SectorOf(cluster) * kSector + slot * 32;
}

FoundFatFolderStart Start(std::int64_t offset, std::uint32_t self, std::uint32_t parent) {
    return {offset, self, parent};
}

TEST(FatGeometryVotes, TheFoldersOfEachNumberingAgreeOnIt) {
    const FatGeometry old{1000, 4};
    const FatGeometry older{5000, 2};
    const auto in = [](const FatGeometry& g, std::uint32_t c) {
        return Start(g.SectorOf(c) * kSector, c, 0);
    };
    std::vector<int> index;
    struct Case {
        const char* what;
        std::vector<FoundFatFolderStart> starts;
        FatGeometry probed;
        std::vector<FatGeometry> want;
        std::vector<int> wantIndex;
    } cases[] = {
        {"all of the volume there now", {in(kNow, 5), in(kNow, 9)}, kNow, {kNow}, {0, 0}},
        {"an older numbering beside it",
         {in(kNow, 5), in(old, 7), in(old, 30), in(old, 9)},
         kNow,
         {kNow, old},
         {0, 1, 1, 1}},
        {"one start alone says nothing", {in(old, 7)}, kNow, {kNow}, {-1}},
        {"not at a sector's start",
         {Start(in(old, 7).Offset + 32, 7, 0), in(old, 8)},
         kNow,
         {kNow},
         {-1, -1}},
        {"no boot sector: two numberings, the larger first",
         {in(older, 4), in(old, 7), in(old, 30), in(older, 90), in(old, 9)},
         FatGeometry{},
         {old, older},
         {1, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InferFatGeometries(c.starts, kSector, c.probed, 4, index), c.want);
        EXPECT_EQ(index, c.wantIndex);
    }
}

// Entries and folder starts of a made-up volume, numbered as kNow.
class FoundTree : public testing::Test {
  protected:
    void SetUp() override {
        own.drive.Letter = 'x';
        own.drive.SectorBytes = kSector;
        own.drive.TotalSectors = 100000;
        scan = FatEntryScan::Begin(own.ctx);
    }
    // A folder's first cluster: "." and "..".
    void Folder(std::uint32_t cluster, std::uint32_t parent) {
        scan.folders.push_back(Start(At(cluster), cluster, parent));
    }
    FoundFatEntry& Entry(std::int64_t offset, const std::string& name, std::uint32_t first,
                         std::uint32_t size, bool folder = false) {
        FoundFatEntry e;
        e.Offset = e.NameStart = offset;
        e.Name = name;
        std::memset(e.Bytes.data(), 'A', 11);
        e.Bytes[11] = folder ? 0x10 : 0x20;
        e.Bytes[16] = 0x21; // 2020-01-01
        e.Bytes[17] = 0x50;
        e.Bytes[20] = static_cast<std::uint8_t>(first >> 16);
        e.Bytes[26] = static_cast<std::uint8_t>(first);
        e.Bytes[27] = static_cast<std::uint8_t>(first >> 8);
        std::memcpy(e.Bytes.data() + 28, &size, 4);
        scan.entries.push_back(e);
        return scan.entries.back();
    }
    // Builds the tree; every file's folder text by name.
    std::map<std::string, std::string> Build() {
        FoundFatTree tree(own.ctx, scan);
        tree.SetCurrent(kNow, 2, {}, {});
        tree.Build();
        std::map<std::string, std::string> out;
        for (const PlacedFatFile& f : tree.Files())
            out[scan.entries[f.Entry].Name] = f.Folder ? *f.Folder : "";
        return out;
    }
    std::string Lost(std::uint32_t cluster) {
        return session.Msg(msg::DeletedFolder, std::to_string(cluster));
    }

    Session session;
    test::OwnContext own{session};
    FatEntryScan scan;
};

TEST_F(FoundTree, PathsGoAsFarBackAsFoldersSurvive) {
    Folder(10, 0); // under the root
    Entry(At(9, 5), "Docs", 10, 0, true);
    Folder(11, 10);
    Entry(At(10, 2), "Work", 11, 0, true);
    Entry(At(11, 2), "kept.txt", 500, 100);
    Folder(20, 19); // parent's first cluster and name both gone
    Entry(At(20, 2), "orphan.txt", 501, 100);
    Folder(21, 19); // its sibling
    Entry(At(21, 2), "sibling.txt", 502, 100);
    Entry(At(600, 3), "nowhere.txt", 503, 100); // a cluster no folder claims
    const auto placed = Build();
    EXPECT_EQ(placed.at("kept.txt"), "X:\\Docs\\Work\\");
    EXPECT_EQ(placed.at("orphan.txt"), "X:\\" + Lost(19) + "\\" + Lost(20) + "\\");
    EXPECT_EQ(placed.at("sibling.txt"), "X:\\" + Lost(19) + "\\" + Lost(21) + "\\");
    EXPECT_EQ(placed.at("nowhere.txt"), "");
    // Each folder is in the drive's table once, under its parent, numbered clear of others.
    const auto& table = own.ctx.FolderTable();
    const auto lost =
        std::find_if(table.begin(), table.end(), [&](const FolderInfo& f) { return f.Name == Lost(19); });
    ASSERT_NE(lost, table.end());
    EXPECT_EQ(lost->ParentId, Catalogue::kRootFolderId);
    EXPECT_GE(lost->Id, 0x40000000);
    EXPECT_EQ(std::count_if(table.begin(), table.end(),
                            [&](const FolderInfo& f) { return f.ParentId == lost->Id; }),
              2);
}

TEST_F(FoundTree, LoopsSelfParentsAndDepthEndAPath) {
    Folder(30, 30); // its own parent
    Entry(At(30, 2), "self.txt", 510, 100);
    Folder(40, 41); // two folders, each the other's parent
    Folder(41, 40);
    Entry(At(40, 2), "loop.txt", 511, 100);
    for (std::uint32_t c = 100; c < 130; ++c) // 30 folders deep
        Folder(c, c == 100 ? 0 : c - 1);
    Entry(At(129, 2), "deep.txt", 512, 100);
    const auto placed = Build();
    EXPECT_EQ(placed.at("self.txt"), "X:\\" + Lost(30) + "\\");
    const std::string loop = placed.at("loop.txt");
    EXPECT_EQ(std::count(loop.begin(), loop.end(), '\\'), 3) << loop;
    const std::string deep = placed.at("deep.txt");
    EXPECT_EQ(std::count(deep.begin(), deep.end(), '\\'), Catalogue::kFolderPathSteps + 1) << deep;
}

// A folder's later clusters lie anywhere: one is tied to it by a long name that began at
// the end of the folder's cluster before, another by a subfolder whose ".." names it.
TEST_F(FoundTree, LaterClustersJoinTheirFolder) {
    Folder(50, 0);
    Entry(At(2, 0), "Clients", 50, 0, true);
    FoundFatNameHead head;
    head.End = At(51); // the end of cluster 50
    head.Text = "the year.txt";
    head.Checksum = 0x5A;
    head.LowestOrdinal = 2;
    scan.heads.push_back(head);
    FoundFatEntry& split = Entry(At(60), "Invoice of ", 520, 100);
    split.OpenStart = true;
    split.LongName = true;
    split.NameFrom = 1;
    split.Checksum = 0x5A;
    Entry(At(60, 4), "next to it.txt", 521, 100);
    // Cluster 70: a subfolder entry whose folder's ".." is 50, and a file.
    Entry(At(70, 0), "Sub", 71, 0, true);
    Folder(71, 50);
    Entry(At(70, 1), "beside sub.txt", 522, 100);
    const auto placed = Build();
    EXPECT_EQ(placed.at("Invoice of the year.txt"), "X:\\Clients\\");
    EXPECT_EQ(placed.at("next to it.txt"), "X:\\Clients\\");
    EXPECT_EQ(placed.at("beside sub.txt"), "X:\\Clients\\");
}

TEST_F(FoundTree, ACopyOfAnEntryIsOneFileAndTwoEntriesOfOneClusterAreTwo) {
    Folder(80, 0);
    Folder(90, 0);
    Entry(At(80, 2), "same.txt", 530, 100);
    Entry(At(90, 2), "same.txt", 530, 100); // the folder copied elsewhere
    Entry(At(80, 3), "older.txt", 540, 300);
    Entry(At(80, 4), "newer.txt", 540, 100); // took the older file's clusters
    FoundFatTree tree(own.ctx, scan);
    tree.SetCurrent(kNow, 2, {}, {});
    tree.Build();
    std::vector<std::string> names;
    for (const PlacedFatFile& f : tree.Files())
        names.push_back(scan.entries[f.Entry].Name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"newer.txt", "older.txt", "same.txt"}));
}

} // namespace
} // namespace dorvane
