/*
 * Exercises Catalogue: how found records are stored and committed, folder text interning, folder
 * registration and per-drive path building, filtered views, selection totals, drive removal and
 * sorting, plus the free helpers ConditionText, ConditionIcon and FormatSize. The fixture keeps
 * three drives, c, d and e at indices 0 to 2. Add fills the pending slot from AddFoundFile with a
 * Rec and then calls CommitFoundFile, so a record only counts after that commit. ViewNames reads
 * names in view order through ViewRows, while CatalogueNames reads them in storage order, which
 * SortCatalogue rearranges in place.
 */
#include "base/Texts.h"
#include "engine/Catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace dorvane {
namespace {

// Only the letter and FsType are set; the default FsType of 2 is the value the folder-table test
// later expects to be copied into table entries.
DriveInfo Drive(char letter, std::uint8_t fsType = 2) {
    DriveInfo d;
    d.Letter = letter;
    d.FsType = fsType;
    return d;
}

// The defaults give a record of size 0 in folder 5, which is the root id RegisterFolder hands out
// for position 0, on drive index 0, with condition 100 ("Excellent"). An empty folder string means
// no folder is interned.
struct Rec {
    Rec(std::string n, std::int64_t sz = 0, std::int32_t p = 5, std::uint8_t d = 0, std::int8_t cond = 100,
        double c = 0, double m = 0, std::string f = {})
        : name(std::move(n)), size(sz), parent(p), drive(d), condition(cond), created(c), modified(m),
          folder(std::move(f)) {}
    std::string name;
    std::int64_t size;
    std::int32_t parent;
    std::uint8_t drive;
    std::int8_t condition;
    double created;
    double modified;
    std::string folder;
};

class CatalogueTest : public ::testing::Test {
  protected:
    // Rec.drive indexes this list in Add, so it must stay below 3 unless a test changes DriveIndex
    // afterwards.
    void SetUp() override { drives = {Drive('c'), Drive('d'), Drive('e')}; }

    FileInfo& Add(const Rec& r) {
        // AddFoundFile sets DriveIndex and DriveLetter from its arguments, and the other fields
        // are set before the commit. The returned reference is kept by tests that change the
        // record after it is committed, for example its TypeIndex.
        FileInfo& f = cat.AddFoundFile(r.drive, drives[r.drive].Letter);
        f.Name = r.name;
        f.Size = r.size;
        f.ParentId = r.parent;
        f.Condition = r.condition;
        f.Created = r.created;
        f.Modified = r.modified;
        // InternFolder is only called for a non-empty path, so records without one keep their
        // default Folder.
        if (!r.folder.empty()) f.Folder = cat.InternFolder(r.folder);
        cat.CommitFoundFile();
        return f;
    }

    // ViewRows holds storage positions, so each one is looked up with At to get the row's name.
    std::vector<std::string> ViewNames() {
        std::vector<std::string> names;
        for (std::uint32_t pos : cat.ViewRows())
            names.push_back(cat.At(pos).Name);
        return names;
    }

    std::vector<std::string> CatalogueNames() {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < cat.Count(); ++i)
            names.push_back(cat.At(i).Name);
        return names;
    }

    Catalogue cat;
    TDriveInfoArray drives;
};

using Names = std::vector<std::string>;

// Capacity starts at 0, and the first AddFoundFile reserves 1,000,000 slots; the checks at i = 0
// and i = 999,999 are the first and last slot of that block. Record 1,000,001 grows the capacity
// to 2,000,000, and values written before the growth stay readable. ClearCatalogue brings both the
// count and the capacity back to 0.
TEST_F(CatalogueTest, FileListGrowsByAMillionSlotsAndKeepsEveryRecord) {
    EXPECT_EQ(cat.Capacity(), 0u);
    for (std::int64_t i = 0; i <= 1'000'000; ++i) {
        FileInfo& f = cat.AddFoundFile(1, 'd');
        f.Size = i;
        if (i == 0 || i == 999'999) {
            EXPECT_EQ(cat.Capacity(), 1'000'000u);
        }
        cat.CommitFoundFile();
    }
    EXPECT_EQ(cat.Count(), 1'000'001u);
    EXPECT_EQ(cat.Capacity(), 2'000'000u);
    EXPECT_EQ(cat.At(0).Size, 0);
    EXPECT_EQ(cat.At(999'999).Size, 999'999);
    EXPECT_EQ(cat.At(1'000'000).Size, 1'000'000);
    EXPECT_EQ(cat.At(1'000'000).DriveIndex, 1);
    EXPECT_EQ(cat.At(1'000'000).DriveLetter, 'd');

    cat.ClearCatalogue();
    EXPECT_EQ(cat.Count(), 0u);
    EXPECT_EQ(cat.Capacity(), 0u);
}

// A second AddFoundFile without a commit returns the same slot, reset: empty name and refs,
// RecordSector -1, Selected 0, and the new drive index and letter.
TEST_F(CatalogueTest, RecordCountsOnlyOnceCommittedAndAnAbandonedSlotIsReusedEmpty) {
    FileInfo& first = cat.AddFoundFile(0, 'c');
    first.Name = "abandoned.txt";
    first.DataRecordRefs = {1, 2, 3};
    EXPECT_EQ(cat.Count(), 0u);
    FileInfo& again = cat.AddFoundFile(2, 'e');
    EXPECT_EQ(&again, &first);
    EXPECT_TRUE(again.Name.empty());
    EXPECT_TRUE(again.DataRecordRefs.empty());
    EXPECT_EQ(again.RecordSector, -1);
    EXPECT_EQ(again.Selected, 0);
    EXPECT_EQ(again.DriveIndex, 2);
    EXPECT_EQ(again.DriveLetter, 'e');
    cat.CommitFoundFile();
    EXPECT_EQ(cat.Count(), 1u);
    // A commit without a pending record counts nothing.
    cat.CommitFoundFile();
    EXPECT_EQ(cat.Count(), 1u);
}

// A literal and a std::string with the same text get one shared object. The match is
// case-sensitive, so "docs" gets an object of its own.
TEST_F(CatalogueTest, InternedFolderTextIsShared) {
    SharedText a = cat.InternFolder("C:\\Docs\\");
    SharedText b = cat.InternFolder(std::string("C:\\Docs\\"));
    SharedText c = cat.InternFolder("C:\\docs\\");
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(*c, "C:\\docs\\");
}

// Registers the root (id 5) and then folders in the given order; returns their ids.
std::vector<std::int32_t> Register(Catalogue& cat,
                                   const std::vector<std::pair<std::string, std::int32_t>>& named) {
    std::vector<std::int32_t> ids;
    // The root goes in at position 0 with parent 4 and comes back as id 5. Every later folder
    // passes the current list size as its position, so the ids run 6, 7, 8 and onward in the order
    // given.
    cat.RegisterFolder(static_cast<std::int32_t>(cat.Folders().size()), 2, "", false, 4);
    for (const auto& [name, parent] : named)
        ids.push_back(
            cat.RegisterFolder(static_cast<std::int32_t>(cat.Folders().size()), 10, name, false, parent));
    return ids;
}

// The id is the position plus 5. The deleted flag true is stored as Deleted 1.
TEST_F(CatalogueTest, RegisterFolderGivesPositionPlusFive) {
    EXPECT_EQ(cat.RegisterFolder(0, 2, "", false, 4), 5);
    EXPECT_EQ(cat.RegisterFolder(1, 77, "Old", true, 5), 6);
    const FolderInfo& f = cat.Folders().back();
    EXPECT_EQ(f.Location, 77);
    EXPECT_EQ(f.ParentId, 5);
    EXPECT_EQ(f.Name, "Old");
    EXPECT_EQ(f.Deleted, 1);
    cat.ClearFolders();
    EXPECT_TRUE(cat.Folders().empty());
}

// F0 has id 6 in the root and Fi has id 6+i with parent 5+i. The walk from F24 keeps only F5 to
// F24, which is 20 names, and stores 20 table entries with F24, the starting folder, first. Each
// entry takes the drive's letter and FsType.
TEST_F(CatalogueTest, FolderPathKeepsTheTwentyNearestFoldersOfALongChain) {
    std::vector<std::pair<std::string, std::int32_t>> chain;
    for (int i = 0; i < 25; ++i)
        chain.emplace_back("F" + std::to_string(i), 5 + i); // F0 in the root, each in the one before
    const auto ids = Register(cat, chain);

    std::string expected = "D:\\";
    for (int i = 5; i < 25; ++i)
        expected += "F" + std::to_string(i) + "\\";
    DriveInfo& d = drives[1];
    const auto& table = cat.FolderTable(1);
    EXPECT_EQ(cat.FolderPath(d, 1, ids.back()), expected);
    ASSERT_EQ(table.size(), 20u);
    EXPECT_EQ(table[0].Name, "F24");
    EXPECT_EQ(table[0].DriveLetter, 'd');
    EXPECT_EQ(table[0].FsType, 2);
    // A second walk is served from the table and adds nothing.
    EXPECT_EQ(cat.FolderPath(d, 1, ids.back()), expected);
    EXPECT_EQ(table.size(), 20u);
    // The root id yields only the drive prefix.
    EXPECT_EQ(cat.FolderPath(d, 1, 5), "D:\\");
}

TEST_F(CatalogueTest, FolderPathSkipsUnknownIdsAndNeverMovesItsCursorForwards) {
    // "Child" is listed before its parent, so the backward cursor cannot reach "Parent"
    // after finding "Child"; "Orphan" names a parent nobody registered.
    const auto ids = Register(cat, {{"Child", 7}, {"Parent", 5}, {"Orphan", 999}});
    DriveInfo& c = drives[0];
    EXPECT_EQ(cat.FolderPath(c, 0, ids[0]), "C:\\Child\\");
    EXPECT_EQ(cat.FolderPath(c, 0, ids[2]), "C:\\Orphan\\");
    EXPECT_EQ(cat.FolderPath(c, 0, 12345), "C:\\");
    // Once "Parent" is in the drive's table, the table supplies it.
    EXPECT_EQ(cat.FolderPath(c, 0, ids[1]), "C:\\Parent\\");
    EXPECT_EQ(cat.FolderPath(c, 0, ids[0]), "C:\\Parent\\Child\\");
}

// FolderTable returns a mutable reference, so an entry pushed into it by hand, here id 40000, is
// used by later walks just like entries the walk stored.
TEST_F(CatalogueTest, FolderPathFindsFoldersAddedToTheListBetweenWalks) {
    const auto ids = Register(cat, {{"A", 5}});
    EXPECT_EQ(cat.FolderPath(drives[0], 0, ids[0]), "C:\\A\\");
    for (int i = 0; i < 300; ++i) // moves the list's storage
        cat.RegisterFolder(static_cast<std::int32_t>(cat.Folders().size()), 0, "X" + std::to_string(i), false,
                           ids[0]);
    EXPECT_EQ(cat.FolderPath(drives[0], 0, cat.Folders().back().Id), "C:\\A\\X299\\");
    // Another analyser's entries in the table are found as well.
    FolderInfo ntfs;
    ntfs.Id = 40000;
    ntfs.ParentId = 5;
    ntfs.Name = "Users";
    cat.FolderTable(0).push_back(ntfs);
    EXPECT_EQ(cat.FolderPath(drives[0], 0, 40000), "C:\\Users\\");
}

TEST_F(CatalogueTest, ClearCatalogueEmptiesRecordsViewAndFolderTables) {
    Add({"a.txt", 5});
    Register(cat, {{"A", 5}});
    // This walk puts folder 6 into drive 0's table, so the later check can see ClearCatalogue
    // empty that table.
    cat.FolderPath(drives[0], 0, 6);
    cat.BuildView(0, 0, 0, drives);
    ASSERT_EQ(cat.ViewRows().size(), 1u);
    cat.ClearCatalogue();
    EXPECT_EQ(cat.Count(), 0u);
    EXPECT_TRUE(cat.ViewRows().empty());
    EXPECT_TRUE(cat.FolderTable(0).empty());
    // The catalogue fills again as new.
    Add({"b.txt", 7});
    EXPECT_EQ(cat.Count(), 1u);
    EXPECT_EQ(cat.At(0).Name, "b.txt");
}

// Read the borders from the table: 1 to 30 is Poor, 31 to 70 Fair, 71 to 99 Good, 100 Excellent,
// and anything above 100 or below -3 is Unknown. -3, -2, -1 and 0 each have their own word.
TEST(ConditionTest, WordsAndIconsAtTheirBorders) {
    Texts texts;
    const struct {
        int condition;
        const char* word;
        int icon;
    } cases[] = {
        {-5, "Unknown", 2},    {-4, "Unknown", 2},    {-3, "Encrypted", 2}, {-2, "Compressed", 1},
        {-1, "Error", 4},      {0, "Overwritten", 4}, {1, "Poor", 2},       {30, "Poor", 2},
        {31, "Fair", 3},       {70, "Fair", 3},       {71, "Good", 1},      {99, "Good", 1},
        {100, "Excellent", 0}, {101, "Unknown", 2},   {127, "Unknown", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConditionText(c.condition, texts), c.word) << c.condition;
        EXPECT_EQ(ConditionIcon(c.condition), c.icon) << c.condition;
    }
}

// Below 1024 the value is printed as bytes. Kilobytes are truncated whole numbers, so 2047 gives 1
// Kb and 1,048,575 gives 1023 Kb. From 1,048,576 up, megabytes get two decimals, and no larger
// unit appears: 5,000,000,000 / 1,048,576 = 4768.37. Negative values, even INT64_MIN, stay in
// bytes. Both overloads must agree.
TEST(FormatSizeTest, UnitsAtTheirBorders) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 b"},
        {1023, "1023 b"},
        {1024, "1 Kb"},
        {2047, "1 Kb"},
        {1'048'575, "1023 Kb"},
        {1'048'576, "1.00 Mb"},
        {1'572'864, "1.50 Mb"},
        {5'000'000'000, "4768.37 Mb"},
        {-1, "-1 b"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 b"},
    };
    Texts texts;
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(FormatSize(c.bytes, texts), c.text) << c.bytes;
    }
}

// a.jpg is on drive c in folder 6 with type 3 and category 2. b.doc is on drive d in folder 6 with
// type 4 and categories 2 and 7. c.bin is in folder 5 with type 0xFFFF. Folder 0 with type 0 shows
// every named record, 0xFF plus n selects by category n, and any other type value is matched
// against TypeIndex.
TEST_F(CatalogueTest, ViewRules) {
    FileInfo& jpg = Add({"a.jpg", 1, 6});
    jpg.TypeIndex = 3;
    jpg.SetCategory(2);
    FileInfo& doc = Add({"b.doc", 1, 6, 1}); // same folder id, other drive
    doc.TypeIndex = 4;
    doc.SetCategory(2);
    doc.SetCategory(7);
    FileInfo& other = Add({"c.bin", 1, 5});
    other.TypeIndex = 0xFFFF;
    Add({"", 1, 6}); // nameless: never shown

    const struct {
        std::int32_t folder;
        char letter;
        std::uint32_t type;
        Names expected;
    } cases[] = {
        {0, 0, 0, {"a.jpg", "b.doc", "c.bin"}},
        {6, 'c', 0, {"a.jpg"}},
        {6, 'd', 0, {"b.doc"}},
        {6, 'd', 0xFF02, {"b.doc"}}, // the folder rule wins over the type code
        {5, 'c', 0, {"c.bin"}},
        {0, 0, 0xFF02, {"a.jpg", "b.doc"}},
        {0, 0, 0xFF07, {"b.doc"}},
        {0, 0, 0xFFEF, {}},
        {0, 0, 3, {"a.jpg"}},
        {0, 0, 0xFFFF, {"c.bin"}},
        {0, 0, 0xFFF0, {}}, // past the category range: a type index nobody has
    };
    for (const auto& c : cases) {
        cat.BuildView(c.folder, c.letter, c.type, drives);
        EXPECT_EQ(ViewNames(), c.expected) << c.folder << " " << c.letter << " " << c.type;
    }
}

// Records whose DriveIndex is kDriveGone or beyond the three drives, or whose letter is not in the
// list, are left out of the view.
TEST_F(CatalogueTest, ViewHidesGoneDrivesUnknownLettersAndWhatTheFilterRejects) {
    Add({"keep.txt", 1});
    Add({"gone.txt", 1}).DriveIndex = Catalogue::kDriveGone;
    Add({"noletter.txt", 1}).DriveLetter = 'q';
    Add({"outofrange.txt", 1}).DriveIndex = 9;
    Add({"big.txt", 5000});
    cat.BuildView(0, 0, 0, drives);
    EXPECT_EQ(ViewNames(), (Names{"keep.txt", "big.txt"}));

    cat.BuildView(5, 'c', 0, drives, [](const FileInfo& f) { return f.Size < 100; });
    EXPECT_EQ(ViewNames(), (Names{"keep.txt"}));
    // The filter changes: same folder, letter and type as before.
    cat.RebuildView(drives, [](const FileInfo& f) { return f.Size >= 100; });
    EXPECT_EQ(cat.ViewFolderId(), 5);
    EXPECT_EQ(cat.ViewDriveLetter(), 'c');
    EXPECT_EQ(ViewNames(), (Names{"big.txt"}));
    EXPECT_EQ(cat.RowRecord(0)->Name, "big.txt");
    EXPECT_EQ(cat.RowRecord(1), nullptr);
}

// The total is seeded with 10 for the already selected A. Reversing the selection flips both rows,
// leaving B's 20 as the total, and the select-all callback is called twice, both times with false.
TEST_F(CatalogueTest, ReverseSelectionLeavesTheSumOfTheNowCheckedRows) {
    Add({"A", 10}).Selected = 1;
    Add({"B", 20});
    std::vector<bool> told;
    cat.onSelectAllChanged = [&](bool all) { told.push_back(all); };
    cat.BuildView(0, 0, 0, drives);
    cat.SetSelectedBytes(10);
    cat.ReverseSelection();
    EXPECT_EQ(cat.At(0).Selected, 0);
    EXPECT_EQ(cat.At(1).Selected, 1);
    EXPECT_EQ(cat.SelectedBytes(), 20);
    EXPECT_EQ(told, (std::vector<bool>{false, false}));
}

// Trace: toggling row 0 gives 10; folder 6 adds b for 30; folder 0 covers every row, giving 70 and
// reporting all selected; clearing folder 7 removes c for 30; SelectAll gives 70 again. The total
// text wraps FormatSize's output in bold markup.
TEST_F(CatalogueTest, SelectionOperationsKeepTheTotal) {
    Add({"a", 10, 6});
    Add({"b", 20, 6});
    Add({"c", 40, 7});
    bool all = false;
    cat.onSelectAllChanged = [&](bool a) { all = a; };
    cat.BuildView(0, 0, 0, drives);
    Texts texts;

    cat.ToggleRow(0);
    EXPECT_EQ(cat.SelectedBytes(), 10);
    EXPECT_EQ(cat.SelectedTotalText(texts), "Total file size: <b>10 b</b>");
    cat.SelectFolder(6, true); // only b changes
    EXPECT_EQ(cat.SelectedBytes(), 30);
    EXPECT_FALSE(all);
    cat.SelectFolder(0, true);
    EXPECT_EQ(cat.SelectedBytes(), 70);
    EXPECT_TRUE(all);
    EXPECT_TRUE(cat.AllRowsSelected());
    cat.SelectFolder(7, false);
    EXPECT_EQ(cat.SelectedBytes(), 30);
    EXPECT_FALSE(all);
    cat.SelectAll(true);
    EXPECT_EQ(cat.SelectedBytes(), 70);
    EXPECT_TRUE(all);
    // Unselecting all counts down from 0; a total not above 0 becomes 0 and is hidden.
    cat.SelectAll(false);
    EXPECT_EQ(cat.SelectedBytes(), 0);
    EXPECT_EQ(cat.SelectedTotalText(texts), "");
    EXPECT_EQ(cat.At(2).Selected, 0);
    cat.SetSelectedBytes(-5);
    EXPECT_EQ(cat.SelectedBytes(), 0);
    cat.ToggleRow(99); // out of range: nothing changes
    EXPECT_EQ(cat.SelectedBytes(), 0);
}

// Each size is INT64_MAX - 5, so their sum would overflow; it is clamped to INT64_MAX instead.
// Reversing unselects both and leaves 0.
TEST_F(CatalogueTest, SelectedTotalSaturatesOnAbsurdSizes) {
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 5;
    Add({"a", huge});
    Add({"b", huge});
    cat.BuildView(0, 0, 0, drives);
    cat.SelectAll(true);
    EXPECT_EQ(cat.SelectedBytes(), std::numeric_limits<std::int64_t>::max());
    cat.ReverseSelection();
    EXPECT_EQ(cat.SelectedBytes(), 0);
}

// Records keep the drives their scan took in: a drive list read again with one drive
// less (and the others moved up) hides that drive's records and sends no record to
// another drive.
TEST_F(CatalogueTest, DriveLeftTheListHidesItsRecordsOthersKeepTheirDrives) {
    for (std::size_t i = 0; i < drives.size(); ++i) {
        drives[i].DeviceName = std::string("/dev/sd") + static_cast<char>('a' + i);
        // TakeDrive stores a copy of each drive under its index, with device names /dev/sda to
        // /dev/sdc. After d is erased, e sits at index 1 of the list, yet e.txt keeps index 2 and
        // its /dev/sdc drive.
        cat.TakeDrive(i, drives[i]);
    }
    Add({"c.txt", 1, 5, 0});
    Add({"d.txt", 1, 5, 1});
    Add({"e.txt", 1, 5, 2});
    drives.erase(drives.begin() + 1);
    cat.RemoveDrive(drives);
    EXPECT_FALSE(cat.DriveGone(0));
    EXPECT_TRUE(cat.DriveGone(1));
    EXPECT_FALSE(cat.DriveGone(2));
    EXPECT_EQ(cat.Drive(cat.At(2).DriveIndex)->drive.DeviceName, "/dev/sdc");
    cat.BuildView(0, 0, 0, drives);
    EXPECT_EQ(ViewNames(), (Names{"c.txt", "e.txt"}));
    cat.BuildView(5, 'd', 0, drives);
    EXPECT_TRUE(ViewNames().empty());

    // A drive that comes back is still gone: its medium may be another one.
    drives.insert(drives.begin() + 1, cat.Drive(1)->drive);
    cat.RemoveDrive(drives);
    EXPECT_TRUE(cat.DriveGone(1));
    // The index that means "gone", and an emptied catalogue that lets go of its drives.
    EXPECT_TRUE(cat.DriveGone(Catalogue::kDriveGone));
    // After clearing, no drive is held: Drive(0) is nullptr and index 1 no longer counts as gone.
    cat.ClearCatalogue();
    EXPECT_EQ(cat.Drive(0), nullptr);
    EXPECT_FALSE(cat.DriveGone(1));
}

// For name and path, direction 0 sorts ascending and ignores case, so "C:\A\" sorts before
// "c:\a\z\" and both before "C:\b\". For status, size and both dates, direction 0 puts the largest
// first: size 300, 100, -1 and conditions 100, 50, -3.
TEST_F(CatalogueTest, SortByEachColumnBothWays) {
    const double nan = std::nan("");
    Add({"beta.TXT", 300, 5, 0, 50, 3.0, 7.0, "C:\\b\\"});
    Add({"Alpha.txt", 100, 5, 0, -3, 1.0, 9.0, "C:\\A\\"});
    Add({"gamma.txt", -1, 5, 0, 100, 2.0, 8.0, "c:\\a\\z\\"});
    const struct {
        int column;
        int direction;
        Names expected;
    } cases[] = {
        {kSortName, 0, {"Alpha.txt", "beta.TXT", "gamma.txt"}},
        {kSortName, 1, {"gamma.txt", "beta.TXT", "Alpha.txt"}},
        {kSortPath, 0, {"Alpha.txt", "gamma.txt", "beta.TXT"}},
        {kSortPath, 1, {"beta.TXT", "gamma.txt", "Alpha.txt"}},
        {kSortStatus, 0, {"gamma.txt", "beta.TXT", "Alpha.txt"}},
        {kSortStatus, 1, {"Alpha.txt", "beta.TXT", "gamma.txt"}},
        {kSortSize, 0, {"beta.TXT", "Alpha.txt", "gamma.txt"}},
        {kSortSize, 1, {"gamma.txt", "Alpha.txt", "beta.TXT"}},
        {kSortCreated, 0, {"beta.TXT", "gamma.txt", "Alpha.txt"}},
        {kSortCreated, 1, {"Alpha.txt", "gamma.txt", "beta.TXT"}},
        {kSortModified, 0, {"Alpha.txt", "gamma.txt", "beta.TXT"}},
        {kSortModified, 1, {"beta.TXT", "gamma.txt", "Alpha.txt"}},
    };
    for (const auto& c : cases) {
        cat.SortCatalogue(c.column, c.direction);
        EXPECT_EQ(CatalogueNames(), c.expected) << c.column << "/" << c.direction;
    }
    // No column: the order stays.
    const Names before = CatalogueNames();
    cat.SortCatalogue(kSortNone, 0);
    EXPECT_EQ(CatalogueNames(), before);

    // Undefined dates and an empty catalogue sort without harm.
    cat.At(0).Created = nan;
    cat.SortCatalogue(kSortCreated, 0);
    EXPECT_EQ(cat.Count(), 3u);
    Catalogue empty;
    empty.SortCatalogue(kSortName, 0);
    EXPECT_EQ(empty.Count(), 0u);
}

TEST_F(CatalogueTest, NameSortComparesWholeNamesIgnoringCase) {
    // The same first 16 bytes: the tail and then the length decide.
    for (const char* n : {"img_20190412_153012.jpg", "IMG_20190412_153011.JPG", "IMG_20190412_15301",
                          "IMG_20190412_1530", "img_20190412_153", "IMG", "", "Z"})
        Add({n, 1});
    cat.SortCatalogue(kSortName, 0);
    EXPECT_EQ(CatalogueNames(),
              (Names{"", "IMG", "img_20190412_153", "IMG_20190412_1530", "IMG_20190412_15301",
                     "IMG_20190412_153011.JPG", "img_20190412_153012.jpg", "Z"}));
    cat.SortCatalogue(kSortName, 1);
    EXPECT_EQ(CatalogueNames(),
              (Names{"Z", "img_20190412_153012.jpg", "IMG_20190412_153011.JPG", "IMG_20190412_15301",
                     "IMG_20190412_1530", "img_20190412_153", "IMG", ""}));
}

// Each case sorts the order the previous case left. Records 0, 1 and 2 are equal by name and path
// when case is ignored, so they keep their relative order. For size, direction 0 moves 1 (size 9)
// to the front and direction 1 moves it to the back. Condition and creation date are equal for all
// records, so those sorts change nothing.
TEST_F(CatalogueTest, EqualKeysKeepTheirOrderSoSortingTwiceChangesNothing) {
    Add({"same", 5, 5, 0, 1, 0, 0, "C:\\x\\"});
    Add({"SAME", 9, 5, 0, 1, 0, 0, "C:\\X\\"});
    Add({"same", 5, 5, 0, 1, 0, 0, "c:\\x\\"});
    Add({"a", 5, 5, 0, 1, 0, 0, "C:\\"});
    // RecordId is set to the insertion position so each record can be identified after it moves.
    for (std::size_t i = 0; i < cat.Count(); ++i)
        cat.At(i).RecordId = static_cast<std::int32_t>(i);
    auto ids = [&] {
        std::vector<int> v;
        for (std::size_t i = 0; i < cat.Count(); ++i)
            v.push_back(cat.At(i).RecordId);
        return v;
    };
    const struct {
        int column;
        int direction;
        std::vector<int> expected;
    } cases[] = {
        {kSortName, 0, {3, 0, 1, 2}},   {kSortName, 1, {0, 1, 2, 3}},    {kSortPath, 0, {3, 0, 1, 2}},
        {kSortPath, 1, {0, 1, 2, 3}},   {kSortSize, 0, {1, 0, 2, 3}},    {kSortSize, 1, {0, 2, 3, 1}},
        {kSortStatus, 0, {0, 2, 3, 1}}, {kSortCreated, 1, {0, 2, 3, 1}},
    };
    for (const auto& c : cases) {
        cat.SortCatalogue(c.column, c.direction);
        EXPECT_EQ(ids(), c.expected) << c.column << "/" << c.direction;
        cat.SortCatalogue(c.column, c.direction);
        EXPECT_EQ(ids(), c.expected) << "again " << c.column << "/" << c.direction;
    }
}

TEST_F(CatalogueTest, SortManyEqualAndPresortedKeysStaysCorrect) {
    // Long runs of equal keys and already ordered input are the quicksort's hard cases.
    for (int i = 0; i < 20000; ++i)
        Add({"f" + std::to_string(i % 7), i % 3 == 0 ? 5 : i, 5, 0, static_cast<std::int8_t>(i % 2)});
    // kSortSize is listed twice, so its second pass sorts input that is already in order.
    for (int column : {kSortName, kSortSize, kSortStatus, kSortSize}) {
        cat.SortCatalogue(column, 0);
        for (std::size_t i = 1; i < cat.Count(); ++i) {
            const FileInfo& a = cat.At(i - 1);
            const FileInfo& b = cat.At(i);
            // Direction 0 means names ascending but sizes and conditions descending, matching the
            // column rules above.
            const bool ordered = column == kSortName   ? a.Name <= b.Name
                                 : column == kSortSize ? a.Size >= b.Size
                                                       : a.Condition >= b.Condition;
            ASSERT_TRUE(ordered) << column << " at " << i;
        }
    }
}

} // namespace
} // namespace dorvane
