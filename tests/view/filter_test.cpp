// The filter test over found-file records, in its order, and the dates it compares.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Catalogue.h"
#include "engine/FileInfo.h"
#include "view/CustomFilter.h"

namespace dorvane {
namespace {

// Two drives are known, c and D. Records default to drive c, Condition 100, a modified time half a
// day after today's midnight and a created time ten and a half days before it.
class FilterTestFixture : public ::testing::Test {
  protected:
    FilterTestFixture() {
        DriveInfo c;
        c.Letter = 'c';
        drives.push_back(c);
        DriveInfo d;
        d.Letter = 'D'; // letters compare without regard to case
        drives.push_back(d);
    }
    FileInfo Record(const std::string& name, std::int64_t size = 1000,
                    const std::string& folder = "C:\\Docs\\") {
        FileInfo f;
        f.Name = name;
        f.DriveLetter = 'c';
        f.Size = size;
        f.Condition = 100;
        f.Folder = cat.InternFolder(folder);
        f.Modified = today + 0.5;
        f.Created = today - 10.5;
        return f;
    }
    // A fresh FilterTest is built on each call, so changes to filter or drives between calls take
    // effect.
    bool Passes(const FileInfo& f) const { return FilterTest(filter, drives)(f); }

    const double today = DayToDateTime(2024, 5, 17);
    Catalogue cat;
    TDriveInfoArray drives;
    TCustomFilter filter;
};

// Even with the filter off, a record passes only if its letter matches a known drive and its
// DriveIndex is not kDriveGone.
TEST_F(FilterTestFixture, ClearedFilterKeepsOnlyRecordsOfKnownDrives) {
    EXPECT_FALSE(filter.On());
    FileInfo f = Record("a.txt");
    EXPECT_TRUE(Passes(f));
    f.DriveLetter = 'd';
    EXPECT_TRUE(Passes(f));
    f.DriveLetter = 'e';
    EXPECT_FALSE(Passes(f));
    f.DriveLetter = 'c';
    f.DriveIndex = Catalogue::kDriveGone;
    EXPECT_FALSE(Passes(f));
}

// The star in "*.doc" is matched as a literal character, and an empty part with NameOn set lets
// nothing through.
TEST_F(FilterTestFixture, NameIsACaseInsensitiveSubstringNotAPattern) {
    filter.NameOn = true;
    filter.NamePart = "doc";
    EXPECT_TRUE(filter.On());
    EXPECT_TRUE(Passes(Record("report.docx")));
    EXPECT_TRUE(Passes(Record("DOCUMENT.TXT")));
    EXPECT_FALSE(Passes(Record("photo.jpg")));
    filter.NamePart = "*.doc";
    EXPECT_FALSE(Passes(Record("report.doc")));
    filter.NamePart.clear();
    EXPECT_FALSE(Passes(Record("report.doc")));
}

// With From at today-1 and To at today+1, the default time of today+0.5 passes, while a time
// exactly at From fails. When From equals To nothing passes. The created time, ten and a half days
// back, lies before From.
TEST_F(FilterTestFixture, DateRangeIsStrictOnBothEnds) {
    filter.DateOn = true;
    filter.DateFrom = today;
    filter.DateTo = today; // the dialog's default: nothing passes
    EXPECT_FALSE(Passes(Record("a")));

    filter.DateFrom = today - 1;
    filter.DateTo = today + 1;
    FileInfo f = Record("a");
    EXPECT_TRUE(Passes(f));
    f.Modified = today - 1; // midnight of the From day
    EXPECT_FALSE(Passes(f));
    f.Modified = today + 1.25; // on the To day
    EXPECT_FALSE(Passes(f));
    filter.DateKind = kFilterCreated; // created ten days before
    EXPECT_FALSE(Passes(Record("a")));
}

// The limits are exclusive: AtLeast 0 refuses size 0, and AtMost 100 KiB (102,400 bytes) refuses
// exactly 102,400.
TEST_F(FilterTestFixture, SizeLimitsAreStrict) {
    filter.SizeOn = true;
    filter.SizeMode = kFilterAtLeast;
    filter.SizeLimit = 0;
    EXPECT_FALSE(Passes(Record("empty", 0)));
    EXPECT_TRUE(Passes(Record("one", 1)));
    filter.SizeMode = kFilterAtMost;
    filter.SizeLimit = 100 * 1024;
    EXPECT_FALSE(Passes(Record("exact", 102'400)));
    EXPECT_TRUE(Passes(Record("less", 102'399)));
}

// Only Condition 0 is hidden; negative and positive conditions both pass.
TEST_F(FilterTestFixture, HideOverwrittenKeepsNegativeConditions) {
    filter.HideOverwritten = true;
    FileInfo f = Record("a");
    for (int condition : {0, -1, -2, -3, 1, 100}) {
        f.Condition = static_cast<std::int8_t>(condition);
        EXPECT_EQ(Passes(f), condition != 0) << condition;
    }
}

TEST_F(FilterTestFixture, HideDamagedHidesOnlyWhatTheContentCheckFailed) {
    filter.HideDamaged = true;
    EXPECT_TRUE(filter.On());
    FileInfo f = Record("a.jpg");
    for (const ContentState s : {ContentState::Unchecked, ContentState::Verified, ContentState::Damaged}) {
        f.Content = s;
        EXPECT_EQ(Passes(f), s != ContentState::Damaged) << static_cast<int>(s);
    }
}

// The cases show that the name check ignores case and finds TEMP anywhere in the name, and that
// the folder check matches a Temp folder but not a TMP one.
TEST_F(FilterTestFixture, HideTemporaryLooksAtNameAndFolder) {
    filter.HideTemporary = true;
    EXPECT_FALSE(Passes(Record("report_temp.doc")));
    EXPECT_FALSE(Passes(Record("a.doc", 10, "C:\\Users\\Me\\AppData\\Local\\Temp\\")));
    EXPECT_FALSE(Passes(Record("~WRL0001.tmp")));
    EXPECT_TRUE(Passes(Record("a.doc", 10, "C:\\TMP\\"))); // TMP counts in the name only
    EXPECT_FALSE(Passes(Record("template.doc")));          // "TEMPlate" holds TEMP
}

TEST_F(FilterTestFixture, ViewRebuildsWithTheSameNodeAndClearFilterRestoresIt) {
    // Three records go under parent 7 at positions 0 to 2; b.tmp at position 1 is the one
    // HideTemporary drops.
    for (const char* name : {"a.doc", "b.tmp", "c.doc"}) {
        FileInfo& f = cat.AddFoundFile(0, 'c');
        f = Record(name);
        f.ParentId = 7;
        cat.CommitFoundFile();
    }
    cat.BuildView(7, 'c', 0, drives);
    EXPECT_EQ(cat.ViewRows().size(), 3u);
    filter.HideTemporary = true;
    const FilterTest test(filter, drives);
    // RebuildView keeps the folder node of the last BuildView and applies the new predicate to it.
    cat.RebuildView(drives, test.Predicate());
    EXPECT_EQ(cat.ViewRows(), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(cat.ViewFolderId(), 7);
    // A value-initialised filter is off again, and rebuilding with it restores all three rows.
    filter = TCustomFilter{};
    EXPECT_FALSE(filter.On());
    cat.RebuildView(drives, FilterTest(filter, drives).Predicate());
    EXPECT_EQ(cat.ViewRows().size(), 3u);
}

// The bad inputs are a day that non-leap years lack, a day below the accepted range, month 13,
// one-digit fields with day 0, no separators, trailing text, and an empty string.
TEST(FilterDates, DaysAndTheirLimits) {
    EXPECT_EQ(DayToDateTime(1899, 12, 30), 0.0);
    EXPECT_EQ(DayToDateTime(1980, 1, 1), 29221.0);
    EXPECT_EQ(ParseFilterDay("2024-02-29"), DayToDateTime(2024, 2, 29));
    for (const char* bad :
         {"2023-02-29", "1979-12-31", "2024-13-01", "2024-1-0", "20240101", "2024-01-01x", ""})
        EXPECT_FALSE(ParseFilterDay(bad).has_value()) << bad;
}

} // namespace
} // namespace dorvane
