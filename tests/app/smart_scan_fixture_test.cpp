// SmartScan end to end over a real formatted FAT32 volume: the deleted files are carved
// at their own offsets, named by number, and recovered through the normal recovery path
// byte for byte; the files written after the format are live and are not carved. And
// small files inside the NTFS records of a volume whose boot sectors are gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

#include "app/Analysers.h"
#include "app/Recovery.h"
#include "app/ScanDriver.h"
#include "base/MessageIds.h"
#include "fat/FatTestImage.h"
#include "smartscan/TypeMask.h"
#include "support/NoPrompts.h"
#include "support/TestContext.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::ManifestRow;
using test::NoPrompts;

// Reads the whole file as raw bytes so its hash can be compared with the manifest.
std::string FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The offset tag is parsed as a decimal 64-bit number; std::stoll throws if the tag is not one.
std::int64_t Offset(const ManifestRow& row) {
    return std::stoll(row.Tag("offset"));
}

// Carved records of the last scan by location.
std::map<std::int64_t, const FileInfo*> ByLocation(Session& s) {
    // Keyed by Location, so a location seen twice keeps only its last record.
    std::map<std::int64_t, const FileInfo*> at;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        at[s.catalogue.At(i).Location] = &s.catalogue.At(i);
    return at;
}

// Turns SmartScan on for all types on the first drive only, with detectExisting deciding whether
// live files are carved too. The ASSERT returns from this helper only, and the calling test goes
// on.
void RunSmartScan(Session& s, bool detectExisting) {
    s.settings.smartScan = true;
    s.settings.smartTypeMask = static_cast<std::int32_t>(kMaskAllTypes);
    s.settings.smartScanExistingFiles = detectExisting;
    s.drives.at(0).Selected = 1;
    ScanWindow window;
    ScanDriver driver(s, window, DefaultAnalysers());
    driver.StartOrStopScan();
    ASSERT_EQ(driver.FailedDrives(), 0);
}

// A deleted row must be carved at exactly its offset as a carved record, with condition 100, an
// eight-digit number name with an extension and the manifest size. A live row must have no record
// there.
TEST(SmartScanFixture, FormattedFat32GivesItsDeletedFilesBackAndPassesOverLiveOnes) {
    test::FatTestImage image;
    LOAD_FAT_FIXTURE_OR_SKIP(image, "carve_fat32");
    Session& s = image.Open();
    RunSmartScan(s, false);

    const auto& log = image.log.lines;
    EXPECT_NE(std::find(log.begin(), log.end(), "Using SmartScan: All Supported File Types"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Starting detection..."), log.end());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return std::regex_match(l, std::regex("Total scan time: [0-9]+ min [0-9]+ sec"));
    }));

    const auto at = ByLocation(s);
    const auto rows = test::LoadManifest("carve_fat32");
    std::int64_t total = 0;
    for (const ManifestRow& row : rows) {
        const auto it = at.find(Offset(row));
        if (row.state == "live") {
            EXPECT_EQ(it, at.end()) << row.path << " is live and was carved";
            continue;
        }
        ASSERT_NE(it, at.end()) << row.path << " not carved";
        const FileInfo& f = *it->second;
        EXPECT_EQ(f.Source, kSourceCarved);
        EXPECT_EQ(f.Condition, 100);
        EXPECT_TRUE(std::regex_match(f.Name, std::regex("[0-9]{8}\\.[0-9A-Z]+"))) << f.Name;
        EXPECT_EQ(f.Size, row.size) << row.path;
        total += f.Size;
    }
    // Numbering of carved names starts at 00000001.
    EXPECT_EQ(s.catalogue.At(0).Name.substr(0, 9), "00000001.");

    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        s.catalogue.At(i).Selected = 1;
    // The selected byte count is set by hand to the sum of the carved sizes, since only the
    // Selected flags were changed.
    s.catalogue.SetSelectedBytes(total);
    test::TempDir out;
    s.settings.targetFolder = out.path().string();
    // Without the folder structure, each file lands directly in the output folder under its carved
    // name, which the hash check below relies on.
    s.settings.keepFolderStructure = false;
    const DataReaders readers = DefaultReaders();
    NoPrompts prompts;
    Recovery run(s, readers, prompts, RecoveryOptions{0});
    run.RecoverChecked();
    EXPECT_EQ(run.Counters().Failed, 0);
    for (const ManifestRow& row : rows) {
        if (row.state != "deleted") continue;
        const std::string bytes = FileBytes(out.path() / at.at(Offset(row))->Name);
        EXPECT_EQ(test::Sha256Hex(bytes), row.sha256) << row.path;
    }
}

TEST(SmartScanFixture, DetectExistingFilesCarvesTheLiveOnesToo) {
    test::FatTestImage image;
    LOAD_FAT_FIXTURE_OR_SKIP(image, "carve_fat32");
    Session& s = image.Open();
    RunSmartScan(s, true);
    const auto at = ByLocation(s);
    for (const ManifestRow& row : test::LoadManifest("carve_fat32"))
        EXPECT_EQ(at.count(Offset(row)), 1u) << row.path;
}

// Records of files resident in their record get RecordId -7 and keep the record's own name, while
// the others get 19. Each one is read back through the default readers and hashed.
TEST(SmartScanFixture, SmallFilesInsideNtfsRecordsOfAVolumeWithoutBootSectors) {
    test::FatTestImage image; // any image: only its session is used
    LOAD_FAT_FIXTURE_OR_SKIP(image, "carve_ntfs");
    Session& s = image.Open();
    ASSERT_EQ(s.drives.size(), 1u);
    EXPECT_EQ(s.drives[0].FsType, 0); // nothing left to recognise
    RunSmartScan(s, false);

    const auto at = ByLocation(s);
    for (const ManifestRow& row : test::LoadManifest("carve_ntfs")) {
        const auto it = at.find(Offset(row));
        ASSERT_NE(it, at.end()) << row.path;
        const FileInfo& f = *it->second;
        EXPECT_EQ(f.Size, row.size) << row.path;
        if (row.Has("resident")) {
            EXPECT_EQ(f.RecordId, -7);
            EXPECT_EQ("/" + f.Name, row.path); // the record's own name
        } else {
            EXPECT_EQ(f.RecordId, 19);
        }
        ScanContext& ctx = test::Ctx(s);
        test::VectorSink sink;
        EXPECT_EQ(DefaultReaders().Read(ctx, f, sink, true), kReadOk) << row.path;
        EXPECT_EQ(test::Sha256Hex(sink.bytes), row.sha256) << row.path;
    }
}

} // namespace
} // namespace dorvane
