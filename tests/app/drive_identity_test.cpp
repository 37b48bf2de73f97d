// Found files keep the drive their scan read: a drive list read again (a drive gone, the
// others moved up) neither loses what a DeepScan found nor sends a file to another volume,
// and a volume whose medium changed is no longer read.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/Analysers.h"
#include "app/ScanDriver.h"
#include "app/Session.h"
#include "base/MessageIds.h"
#include "engine/MemorySink.h"
#include "fat/FatTestImage.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::LoadManifest;
using test::ManifestRow;

std::string Sha(const std::vector<std::uint8_t>& bytes) {
    return test::Sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int Read(Session& s, const FileInfo& f, std::vector<std::uint8_t>& bytes) {
    MemorySink sink;
    ScanContext ctx = s.MakeContext(f.DriveIndex, s.Reporter());
    const int r = ctx.source ? s.readers.Read(ctx, f, sink, true) : kReadDiskOpen;
    bytes = sink.Take();
    return r;
}

bool Intact(const ManifestRow& row) {
    return row.state != "live" && row.overwritten == "no" && !row.Folder() && row.size > 0 &&
           !row.Has("record-lost");
}

// Two images scanned; the first one's file goes and the list is read again, so the
// second becomes the list's first drive.
TEST(DriveIdentity, AfterARefreshFilesComeFromTheirOwnVolumeOrNowhere) {
    test::TempDir dir;
    const std::string demo = test::FixtureImage("demo.img", dir.path());
    const std::string fat12 = test::FixtureImage("fat12.img", dir.path());
    Session s;
    test::LogCapture log;
    s.SetView(&log);
    s.driveSources.Devices = false;
    s.driveSources.Images = {demo, fat12};
    s.EnumerateDrives();
    for (auto& d : s.drives)
        d.Selected = 1;
    ScanWindow window;
    ScanDriver(s, window, DefaultAnalysers()).StartOrStopScan();
    ASSERT_GT(s.catalogue.Count(), 0u);

    fs::remove(demo);
    s.EnumerateDrives();
    ASSERT_EQ(s.drives.size(), 1u);
    EXPECT_TRUE(s.catalogue.DriveGone(0));
    EXPECT_FALSE(s.catalogue.DriveGone(1));
    int checked = 0;
    for (const ManifestRow& row : LoadManifest("fat12")) {
        if (!Intact(row) || row.Has("lost-first-char")) continue;
        SCOPED_TRACE(row.path);
        const FileInfo* f = test::FindRecord(s, row.path);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->DriveIndex, 1);
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(Read(s, *f, bytes), kReadOk);
        EXPECT_EQ(Sha(bytes), row.sha256);
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // The gone drive's files are read from nowhere, and the log says why.
    const FileInfo* resume = test::FindRecord(s, "/Letters/R\xc3\xa9sum\xc3\xa9 2024 (final version).txt");
    ASSERT_NE(resume, nullptr);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(Read(s, *resume, bytes), kReadDiskOpen);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(log.lines.back(), s.Msg(msg::DriveNoLongerThere, "C:\\ (" + demo + ")"));
}

// What the DeepScan found on a drive (probe results, records and MFT starts) stays with
// the catalogue: a refresh of the drive list in between changes nothing of the recovery.
TEST(DriveIdentity, DeepScanFindingsOutliveARefresh) {
    test::FatTestImage image;
    ASSERT_TRUE(image.Load("ntfs_quickformat"));
    Session& s = image.Open();
    s.drives[0].Selected = 1;
    s.settings.deepScan = true;
    s.settings.deepScanTune = 0;
    ScanWindow window;
    ScanDriver(s, window, DefaultAnalysers()).StartOrStopScan();
    ASSERT_GT(s.catalogue.Count(), 0u);
    s.EnumerateDrives();
    EXPECT_EQ(s.drives[0].SectorBytes, 0u); // the list's entry knows nothing of the scan
    int recovered = 0;
    for (const ManifestRow& row : LoadManifest("ntfs_quickformat")) {
        if (!Intact(row) || row.state != "deleted") continue;
        SCOPED_TRACE(row.path);
        const FileInfo* f = test::FindRecord(s, row.path);
        ASSERT_NE(f, nullptr);
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(Read(s, *f, bytes), kReadOk);
        EXPECT_EQ(Sha(bytes), row.sha256);
        ++recovered;
    }
    EXPECT_GE(recovered, 10);
}

// An image replaced by another volume of the same size at the same path: the list still
// holds a drive there, but the catalogue's drive is no longer read.
TEST(DriveIdentity, AnotherVolumeAtTheSamePathIsNotRead) {
    test::FatTestImage image;
    ASSERT_TRUE(image.Load("demo"));
    Session& s = image.Open();
    ScanContext first = s.MakeContext(0, s.Reporter());
    ASSERT_TRUE(first.source);
    EXPECT_TRUE(s.catalogue.Drive(0)->identity.Known());
    ScanContext again = s.MakeContext(0, s.Reporter());
    EXPECT_TRUE(again.source);

    test::TempDir other;
    const std::string fat12 = test::FixtureImage("fat12.img", other.path());
    ASSERT_EQ(fs::file_size(fat12), fs::file_size(image.Path()));
    fs::remove(image.Path());
    fs::copy_file(fat12, image.Path());
    s.EnumerateDrives();
    ASSERT_EQ(s.drives.size(), 1u);
    EXPECT_FALSE(s.catalogue.DriveGone(0));
    ScanContext swapped = s.MakeContext(0, s.Reporter());
    EXPECT_FALSE(swapped.source);
    EXPECT_TRUE(s.catalogue.DriveGone(0));
    EXPECT_EQ(image.log.lines.back(), s.Msg(msg::DriveNoLongerThere, "C:\\ (" + image.Path() + ")"));
}

} // namespace
} // namespace dorvane
