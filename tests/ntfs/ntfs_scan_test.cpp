// The NTFS Default scan and the NTFS reader on real images made by mkntfs and ntfs-3g:
// what the manifest says a perfect recovery gives back.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/ScanThread.h"
#include "base/MessageIds.h"
#include "base/ReadResult.h"
#include "engine/MemorySink.h"
#include "fat/FatTestImage.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsExtract.h"

#include "support/TestContext.h"

namespace dorvane::test {
namespace {

// Despite its name, the macro fails the test when the fixture cannot be loaded; it does not skip
// it.
#define LOAD_NTFS_FIXTURE_OR_SKIP(image, name)                                                               \
    if (!(image).Load(name)) GTEST_FAIL() << "fixture " << (name) << " missing"

std::string Sha(const std::vector<std::uint8_t>& bytes) {
    return Sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Found files by manifest path.
std::map<std::string, const FileInfo*> Found(Session& s) {
    // Maps each catalogue entry's manifest-style path to the entry. A later entry with the same
    // path replaces an earlier one.
    std::map<std::string, const FileInfo*> out;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        out[ManifestPath(s.catalogue.At(i))] = &s.catalogue.At(i);
    return out;
}

// The sink's bytes are taken out whatever ReadNtfsFileData returns, so bytes may hold a partial
// read when the result is not kReadOk.
int Read(Session& s, const FileInfo& f, std::vector<std::uint8_t>& bytes) {
    MemorySink sink;
    ScanContext ctx = s.MakeContext(f.DriveIndex, s.Reporter()); // the record's drive, not the current one
    const int r = ReadNtfsFileData(ctx, f, sink, true);
    bytes = sink.Take();
    return r;
}

class NtfsFixtureScan : public ::testing::TestWithParam<const char*> {};

// For each deleted, non-empty file in the manifest, the scan must list it with the manifest's
// size, the NTFS source and the record number from its "mft" tag. Files marked not overwritten
// must have condition 100 and read back with the manifest's hash. Others must have a condition
// from 0 to 99.
TEST_P(NtfsFixtureScan, ListsEveryDeletedFileAndRecoversTheIntactOnesExactly) {
    FatTestImage image;
    LOAD_NTFS_FIXTURE_OR_SKIP(image, GetParam());
    Session& s = image.Open();
    ASSERT_EQ(s.drives.size(), 1u);
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);
    const auto found = Found(s);
    int checked = 0;
    for (const ManifestRow& row : LoadManifest(GetParam())) {
        if (row.state != "deleted" || row.Folder() || row.size == 0) continue;
        SCOPED_TRACE(row.path);
        auto it = found.find(row.path);
        ASSERT_NE(it, found.end()) << "not listed";
        const FileInfo& f = *it->second;
        EXPECT_EQ(f.Size, row.size);
        EXPECT_EQ(f.Source, kSourceNtfs);
        EXPECT_EQ(std::to_string(f.RecordId), row.Tag("mft"));
        if (row.overwritten == "no") {
            EXPECT_EQ(f.Condition, 100);
            std::vector<std::uint8_t> bytes;
            ASSERT_EQ(Read(s, f, bytes), kReadOk);
            EXPECT_EQ(Sha(bytes), row.sha256);
            ++checked;
        } else {
            EXPECT_LT(f.Condition, 100);
            EXPECT_GE(f.Condition, 0);
        }
    }
    // At least one file must have had its content checked, so an empty or all-overwritten manifest
    // cannot pass.
    EXPECT_GT(checked, 0);
}

TEST_P(NtfsFixtureScan, ListsOnlyDeletedFilesUnderTheDriveLetterWithDeletedFoldersInTheTable) {
    FatTestImage image;
    LOAD_NTFS_FIXTURE_OR_SKIP(image, GetParam());
    Session& s = image.Open();
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);
    std::map<std::string, ManifestRow> rows;
    for (const ManifestRow& row : LoadManifest(GetParam()))
        rows[row.path] = row;
    // Builds the drive root such as "E:\" from the upper-cased drive letter. rfind(root, 0) == 0
    // checks that each folder text starts with it.
    const std::string root = std::string(1, static_cast<char>(std::toupper(s.drives[0].Letter))) + ":\\";
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const FileInfo& f = s.catalogue.At(i);
        SCOPED_TRACE(ManifestPath(f));
        EXPECT_EQ(f.FolderText().rfind(root, 0), 0u);
        EXPECT_EQ(f.DriveLetter, s.drives[0].Letter);
        const auto row = rows.find(ManifestPath(f));
        // Every catalogue entry must match a manifest row that is a deleted file; live files and
        // folders never enter the catalogue.
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->second.state, "deleted");
        EXPECT_FALSE(row->second.Folder());
        EXPECT_FALSE(f.RunsPending);
    }
    // The folders of /Projects, removed with their files, are in the table as deleted.
    int deletedFolders = 0;
    // A folder in drive 0's table is matched to a manifest folder row when the row's "mft" tag
    // equals the folder's Id. Each match must be marked deleted and carry the last path component
    // as its name, and exactly three must match.
    for (const FolderInfo& folder : s.catalogue.FolderTable(0)) {
        EXPECT_EQ(folder.FsType, s.drives[0].FsType);
        for (const auto& [path, row] : rows)
            if (row.Folder() && row.Tag("mft") == std::to_string(folder.Id)) {
                EXPECT_EQ(folder.Deleted, 1) << path;
                EXPECT_EQ(path.substr(path.rfind('/') + 1), folder.Name);
                ++deletedFolders;
            }
    }
    EXPECT_EQ(deletedFolders, 3);
}

// Live files exercise what the deleted ones may not: compressed, fragmented, sparse,
// attribute lists. The reader gets the record number and size the scan would give.
TEST_P(NtfsFixtureScan, ReadsEveryLiveFileExactly) {
    FatTestImage image;
    LOAD_NTFS_FIXTURE_OR_SKIP(image, GetParam());
    Session& s = image.Open();
    int checked = 0;
    for (const ManifestRow& row : LoadManifest(GetParam())) {
        if (row.state != "live" || row.Folder()) continue;
        SCOPED_TRACE(row.path);
        // Only the source, record number and size are filled in by hand; the read depends on
        // nothing else from a scan.
        FileInfo f;
        f.Source = kSourceNtfs;
        f.RecordId = std::stoi(row.Tag("mft"));
        f.Size = row.size;
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(Read(s, f, bytes), kReadOk);
        EXPECT_EQ(Sha(bytes), row.sha256);
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// On the scan thread, as the scan driver runs it: reports reach the view, results match.
TEST(NtfsThreadScan, ReportsThroughTheScanThread) {
    FatTestImage image;
    LOAD_NTFS_FIXTURE_OR_SKIP(image, "ntfs");
    Session& s = image.Open();
    // The lambda builds its context for the current drive with the reporter the thread supplies,
    // so messages and progress go through the thread to image.log.
    TScanThread thread(s, [&s](ScanView& reporter) {
        ScanContext ctx = s.MakeContext(static_cast<std::size_t>(s.currentDrive), reporter);
        return NtfsDefaultScan(ctx);
    });
    // Run returns the scan's own result. The catalogue must then hold 24 entries, and the log must
    // contain the Analyzing message.
    EXPECT_EQ(thread.Run(), 1);
    EXPECT_EQ(s.catalogue.Count(), 24u);
    EXPECT_NE(std::find(image.log.lines.begin(), image.log.lines.end(), s.Msg(msg::Analyzing)),
              image.log.lines.end());
    ASSERT_FALSE(image.log.progress.empty());
    // Every progress value must lie in 0 to 100, and the last one reported must be 0.
    for (int p : image.log.progress) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
    }
    EXPECT_EQ(image.log.progress.back(), 0);
}

// The NTFS partition of a disk image: the volume starts 51 MiB into the device.
TEST(NtfsPartitionScan, ScansAndRecoversTheNtfsPartitionOfADisk) {
    FatTestImage image;
    LOAD_NTFS_FIXTURE_OR_SKIP(image, "mbr_disk");
    Session& s = image.Open();
    int ntfs = -1;
    // The drive with FsType 3 is taken as the NTFS partition; if none has it, the assert below
    // stops the test.
    for (std::size_t i = 0; i < s.drives.size(); ++i)
        if (s.drives[i].FsType == 3) ntfs = static_cast<int>(i);
    ASSERT_GE(ntfs, 0);
    // 53,477,376 bytes is 51 × 1,048,576, the 51 MiB start of the partition.
    ASSERT_EQ(s.drives[static_cast<std::size_t>(ntfs)].DeviceOffset, 53477376);
    s.currentDrive = ntfs;
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);
    const auto found = Found(s);
    int checked = 0;
    for (const ManifestRow& row : LoadManifest("mbr_disk.p2")) {
        if (row.state != "deleted" || row.Folder() || row.size == 0 || row.overwritten != "no") continue;
        SCOPED_TRACE(row.path);
        auto it = found.find(row.path);
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->second->DriveIndex, ntfs);
        // currentDrive is set to 0 before each read and must still be 0 after it. So the read must
        // use the file's DriveIndex and must not change the session's current drive.
        s.currentDrive = 0; // the reader switches to the record's drive itself
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(Read(s, *it->second, bytes), kReadOk);
        EXPECT_EQ(Sha(bytes), row.sha256);
        EXPECT_EQ(s.currentDrive, 0);
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

INSTANTIATE_TEST_SUITE_P(Images, NtfsFixtureScan,
                         ::testing::Values("ntfs", "ntfs_default", "ntfs_512", "ntfs_4k_sector"));

} // namespace
} // namespace dorvane::test
