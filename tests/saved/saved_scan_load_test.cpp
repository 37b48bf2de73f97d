// Loading a saved scan that someone changed: each damage gives a clear error or skips the
// record, never a crash, and no drive is left reaching past its source.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sqlite3.h>

#include "app/Session.h"
#include "saved/SavedScan.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

// A saved default scan of the FAT16 fixture.
std::string SavedFat16(const test::TempDir& tmp) {
    // An empty path means the fixture image is not available.
    const std::string img = test::FixtureImage("fat16.img", tmp.path());
    const std::string saved = (tmp.path() / "scan.dvs").string();
    // Both a missing image and a scan that exits non-zero give an empty string, which each caller
    // asserts against before going on.
    if (img.empty() ||
        test::Cli(tmp.path(), "scan -q --save " + test::Quote(saved) + " " + test::Quote(img)).code != 0)
        return {};
    return saved;
}

// Opens the saved scan as an SQLite database and runs one statement on it, so a test can damage a
// chosen part.
void Apply(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The statement is added to the failure message so the failing case can be seen.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

TEST(SavedScanLoad, GivesBackWhatWasSaved) {
    test::TempDir tmp;
    const std::string saved = SavedFat16(tmp);
    ASSERT_FALSE(saved.empty());
    Session s;
    const LoadResult r = LoadScan(s, saved);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Skipped, 0u);
    EXPECT_GT(r.Loaded, 0u);
    // Every loaded record must end up in the catalogue, one entry each.
    EXPECT_EQ(r.Loaded, s.catalogue.Count());
    EXPECT_EQ(r.Info.Mode, "default");
    EXPECT_FALSE(r.Info.Interrupted);
    ASSERT_EQ(r.Info.Sources.size(), 1u);
    ASSERT_EQ(s.drives.size(), 1u);
    // The drive must point at the source recorded in the scan.
    EXPECT_EQ(s.drives[0].DeviceName, r.Info.Sources[0].Path);
    EXPECT_FALSE(s.catalogue.FolderTable(0).empty());

    // Only the records a name test keeps, with the same folders and drives.
    const std::string first = s.catalogue.At(0).Name;
    // Counts the records that share the first name; this is exactly how many the filtered load
    // below should keep.
    std::size_t same = 0;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        same += s.catalogue.At(i).Name == first;
    Session named;
    // The filter gets each record's name; only those equal to `first` are kept.
    const LoadResult rn = LoadScan(named, saved, [&](std::string_view name) { return name == first; });
    ASSERT_TRUE(rn.Ok) << rn.Error;
    EXPECT_EQ(rn.Loaded, same);
    ASSERT_EQ(named.catalogue.Count(), same);
    // The kept records keep the same folder text, and the folder table keeps its full size even
    // though most records were dropped.
    EXPECT_EQ(named.catalogue.At(0).FolderText(), s.catalogue.At(0).FolderText());
    EXPECT_EQ(named.catalogue.FolderTable(0).size(), s.catalogue.FolderTable(0).size());

    // Saved again from what was loaded: the same rows.
    const std::string again = (tmp.path() / "again.dvs").string();
    ASSERT_TRUE(SaveScan(s, again, false).Ok);
    Session t;
    const LoadResult r2 = LoadScan(t, again);
    ASSERT_TRUE(r2.Ok) << r2.Error;
    ASSERT_EQ(t.catalogue.Count(), s.catalogue.Count());
    // Compared index by index, so the reloaded catalogue must keep the original order as well as
    // every field.
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const FileInfo &a = s.catalogue.At(i), &b = t.catalogue.At(i);
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.FolderText(), b.FolderText());
        EXPECT_EQ(a.Location, b.Location);
        EXPECT_EQ(a.Size, b.Size);
        EXPECT_EQ(a.RecordId, b.RecordId);
        EXPECT_EQ(a.AuxCluster, b.AuxCluster);
        EXPECT_EQ(a.AuxOffset, b.AuxOffset);
        EXPECT_EQ(a.Condition, b.Condition);
        EXPECT_EQ(a.Modified, b.Modified);
    }
}

struct Damage {
    const char* sql;
    // With an error text, the whole load must fail; with null, it must succeed with exactly one
    // record skipped.
    const char* error; // a part of the error; null: loads with records skipped
};

TEST(SavedScanLoad, DamageGivesAClearErrorOrSkipsTheRecord) {
    // The cases with an error text damage the whole file or its tables; the ones limited to `pos =
    // 0` damage a single file row.
    const Damage cases[] = {
        {"UPDATE meta SET value=99 WHERE key='schema_version'", "schema version 99"},
        {"DELETE FROM meta WHERE key='program'", "not a saved scan"},
        {"DROP TABLE files", "damaged"},
        {"ALTER TABLE drives DROP COLUMN fs_name", "damaged"},
        {"UPDATE drives SET extent_length = extent_length * 1000", "past the end of its source"},
        {"UPDATE drives SET device_offset = -512", "past the end of its source"},
        {"UPDATE drives SET device_name = '/etc/passwd'", "not among its sources"},
        {"UPDATE sources SET hash = 'zz'", "makes no sense"},
        {"UPDATE drives SET idx = 255", "out of order"},
        {"UPDATE files SET name = '../../x/y' WHERE pos = 0", nullptr},
        {"UPDATE files SET name = '' WHERE pos = 0", nullptr},
        {"UPDATE files SET location = 123456789 WHERE pos = 0", nullptr},
        {"UPDATE files SET drive = 9 WHERE pos = 0", nullptr},
        {"UPDATE files SET size = -1 WHERE pos = 0", nullptr},
        {"UPDATE files SET source_kind = 77 WHERE pos = 0", nullptr},
        {"UPDATE files SET folder = 12345 WHERE pos = 0", nullptr},
        {"UPDATE files SET data_record_refs = x'0102' WHERE pos = 0", nullptr},
    };
    test::TempDir tmp;
    const std::string saved = SavedFat16(tmp);
    ASSERT_FALSE(saved.empty());
    Session good;
    // The record count of an undamaged load is the baseline for the skip cases.
    const std::size_t all = LoadScan(good, saved).Loaded;
    for (const Damage& c : cases) {
        const std::string copy = (tmp.path() / "copy.dvs").string();
        // The old copy is removed first because `copy_file` with default options fails when the
        // target exists.
        fs::remove(copy);
        fs::copy_file(saved, copy);
        Apply(copy, c.sql);
        Session s;
        const LoadResult r = LoadScan(s, copy);
        // A failed load must leave the session empty, with no catalogue entries or drives from a
        // partial load.
        if (c.error) {
            EXPECT_FALSE(r.Ok) << c.sql;
            EXPECT_NE(r.Error.find(c.error), std::string::npos) << c.sql << ": " << r.Error;
            EXPECT_EQ(s.catalogue.Count(), 0u);
            EXPECT_TRUE(s.drives.empty());
        } else {
            ASSERT_TRUE(r.Ok) << c.sql << ": " << r.Error;
            // Only the damaged row is dropped, so exactly one fewer record loads.
            EXPECT_EQ(r.Skipped, 1u) << c.sql;
            EXPECT_EQ(r.Loaded, all - 1) << c.sql;
        }
    }
}

// Truncated files and flipped bytes anywhere: the loader ends with an error or a catalogue
// whose drives all lie inside their sources (run under the sanitizers in CI).
TEST(SavedScanLoad, TruncatedAndFlippedFilesNeverCrash) {
    test::TempDir tmp;
    const std::string saved = SavedFat16(tmp);
    ASSERT_FALSE(saved.empty());
    std::ifstream in(saved, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixed seed makes the 300 mutations the same on every run.
    std::mt19937 rng(28);
    const std::string copy = (tmp.path() / "mutant.dvs").string();
    for (int round = 0; round < 300; ++round) {
        std::string m = bytes;
        // Every tenth round, round 0 included, truncates the file to a random shorter length; the
        // other rounds overwrite 1 to 8 random bytes (for example, round 13 overwrites 1 + 13 % 8
        // = 6).
        if (round % 10 == 0)
            m.resize(rng() % m.size());
        else
            for (int k = 0; k < 1 + round % 8; ++k)
                m[rng() % m.size()] = static_cast<char>(rng());
        // Truncating replaces the previous round's mutant completely.
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << m;
        Session s;
        const LoadResult r = LoadScan(s, copy);
        // A refused file is an accepted outcome; only loads that succeed are checked further.
        if (!r.Ok) continue;
        for (const DriveInfo& d : s.drives)
            for (const SourceIdentity& src : r.Info.Sources)
                if (src.Path == d.DeviceName) {
                    // Each drive's extent must end within the size of the source it names.
                    EXPECT_LE(d.DeviceOffset + d.ExtentLength, src.Size);
                }
        for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
            const FileInfo& f = s.catalogue.At(i);
            // Each file must point at an existing drive, and its name must hold no path separator.
            EXPECT_LT(static_cast<std::size_t>(f.DriveIndex), s.drives.size());
            EXPECT_EQ(f.Name.find('/'), std::string::npos);
        }
    }
}

} // namespace
} // namespace dorvane
