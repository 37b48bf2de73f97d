// DeepScan and RawScan of NTFS volumes: a real volume quick-formatted over by mkntfs, whose
// old records still lie on disk, and images built around real records to see what the
// block loop reads and skips.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>

#include "app/Analysers.h"
#include "base/MessageIds.h"
#include "base/ReadResult.h"
#include "clusterscan/ClusterScan.h"
#include "engine/MemorySink.h"
#include "fat/FatTestImage.h"
#include "ntfs/FoundRecords.h"

#include "support/FailingSource.h"
#include "support/TestContext.h"

namespace dorvane::test {
namespace {

// Fixture name shared by the quick-format tests and by PlantedRecords, which copies a record out
// of the same image.
constexpr const char* kImage = "ntfs_quickformat";

// Loads the named fixture into image. If Load fails, GTEST_FAIL records a failure naming the
// fixture and returns from the test body.
#define LOAD_NTFS_FIXTURE_OR_SKIP(image, name)                                                               \
    if (!(image).Load(name)) GTEST_FAIL() << "fixture " << (name) << " missing"

// Views the bytes as characters of the same length, so the hex digest can be compared with a
// manifest row's sha256.
std::string Sha(const std::vector<std::uint8_t>& bytes) {
    return Sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Keys each catalogue entry by its manifest-style path. When two entries share a path, emplace
// keeps the first. The pointers stay valid only while the catalogue is not changed.
std::map<std::string, const FileInfo*> Found(Session& s) {
    std::map<std::string, const FileInfo*> out;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        out.emplace(ManifestPath(s.catalogue.At(i)), &s.catalogue.At(i));
    return out;
}

// Reads f through the default readers into memory, with a context for the file's own drive. It
// returns the read status and leaves whatever the sink got in bytes, even when the read fails.
int Recover(Session& s, const FileInfo& f, std::vector<std::uint8_t>& bytes) {
    MemorySink sink;
    ScanContext ctx = s.MakeContext(f.DriveIndex, s.Reporter());
    const int r = DefaultReaders().Read(ctx, f, sink, true);
    bytes = sink.Take();
    return r;
}

// A row counts only if it should come back byte for byte: nothing overwritten, its record not
// lost, not a folder, and not empty.
bool Survived(const ManifestRow& row) {
    return row.overwritten == "no" && !row.Has("record-lost") && !row.Folder() && row.size > 0;
}

// Tune 0 reads every block. For each surviving row, the file must be listed under its full path
// with the manifest's record number and size, and its bytes must hash to the manifest value.
TEST(ClusterScanQuickFormat, ListsFormerAndDeletedFilesWithTheirFoldersAndRecoversThemExactly) {
    FatTestImage image;
    LOAD_NTFS_FIXTURE_OR_SKIP(image, kImage);
    Session& s = image.Open();
    s.settings.detectExistingFiles = true; // the files that were live before the format
    s.settings.deepScanTune = 0;
    ASSERT_EQ(ClusterScan(Ctx(s), kNtfsDeepScan), 1);
    const auto found = Found(s);
    int recovered = 0;
    for (const ManifestRow& row : LoadManifest(kImage)) {
        if (!Survived(row)) continue;
        SCOPED_TRACE(row.path);
        const auto it = found.find(row.path);
        ASSERT_NE(it, found.end()) << "not listed with its folder";
        const FileInfo& f = *it->second;
        EXPECT_EQ(f.Source, kSourceRawNtfs);
        EXPECT_EQ(std::to_string(f.RecordId), row.Tag("mft"));
        EXPECT_EQ(f.Size, row.size);
        // Only files that were live before the format are flagged as existing; deleted ones are
        // not.
        EXPECT_EQ(f.Exists, row.state == "former");
        if (row.Has("compressed") && row.state == "deleted") {
            EXPECT_EQ(f.Condition, kConditionCompressed);
        }
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(Recover(s, f, bytes), kReadOk);
        EXPECT_EQ(Sha(bytes), row.sha256);
        ++recovered;
    }
    // The scan ends by logging the total scan time. rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_GE(recovered, 40);
    EXPECT_TRUE(image.log.lines.back().rfind(s.Msg(msg::TotalScanTime) + " ", 0) == 0)
        << image.log.lines.back();
}

// The settings are left as the session opens them. Rows in the "former" state must then be absent,
// and each deleted row must be listed exactly once.
TEST(ClusterScanQuickFormat, ListsOnlyDeletedFilesUnlessExistingOnesAreAsked) {
    FatTestImage image;
    LOAD_NTFS_FIXTURE_OR_SKIP(image, kImage);
    Session& s = image.Open();
    ASSERT_EQ(ClusterScan(Ctx(s), kNtfsDeepScan), 1);
    const auto found = Found(s);
    for (const ManifestRow& row : LoadManifest(kImage)) {
        if (!Survived(row)) continue;
        SCOPED_TRACE(row.path);
        EXPECT_EQ(found.count(row.path), row.state == "deleted" ? 1u : 0u);
    }
    for (const auto& [path, f] : found) {
        EXPECT_GE(f->RecordId, 17) << path; // no metadata file
        // Every listed file must also be flagged as not existing.
        EXPECT_FALSE(f->Exists) << path;
    }
}

// Cutting the image inside file data must produce a logged read error. Each listed file then
// either recovers with the right hash or fails with kReadVolumeError, so zeros past the cut can
// never pass as the file.
TEST(ClusterScanQuickFormat, CutImageReportsTheReadErrorAndNeverRecoversZerosAsTheFile) {
    FatTestImage image;
    LOAD_NTFS_FIXTURE_OR_SKIP(image, kImage);
    image.Truncate(15'097'856); // inside the file data
    Session& s = image.Open();
    s.settings.detectExistingFiles = true;
    ASSERT_EQ(ClusterScan(Ctx(s), kNtfsDeepScan), 1);
    const std::string error = s.Msg(msg::ReadError) + " ";
    EXPECT_TRUE(std::any_of(image.log.lines.begin(), image.log.lines.end(),
                            [&](const std::string& l) { return l.rfind(error, 0) == 0; }));
    const auto found = Found(s);
    int failed = 0;
    int exact = 0;
    for (const ManifestRow& row : LoadManifest(kImage)) {
        // Rows the cut scan did not list are skipped, since the truncation may hide their records.
        if (!Survived(row) || !found.count(row.path)) continue;
        SCOPED_TRACE(row.path);
        std::vector<std::uint8_t> bytes;
        const int r = Recover(s, *found.at(row.path), bytes);
        if (r == kReadOk) {
            EXPECT_EQ(Sha(bytes), row.sha256);
            ++exact;
        } else {
            EXPECT_EQ(r, kReadVolumeError);
            ++failed;
        }
    }
    // Both outcomes must occur, which shows the cut lands among the files rather than before or
    // after all of them.
    EXPECT_GT(failed, 0);
    EXPECT_GT(exact, 0);
}

// An image of zeros holding copies of one real deleted file record, each under a record
// number of its own, at chosen 64 KiB blocks.
class PlantedRecords {
  public:
    // Finds the record from the NTFS boot sector. The cluster size is the 16-bit bytes-per-sector
    // at 0x0B times the sectors-per-cluster at 0x0D, and the MFT's cluster number is at 0x30. The
    // record lies at mft*cluster + number*1024. For example, 512-byte sectors, 8 per cluster, MFT
    // at cluster 4 and record 40 give 16384 + 40960 = 57344. If the fixture or the row is missing,
    // record_ stays empty.
    PlantedRecords() {
        FatTestImage image;
        if (!image.Load(kImage)) return;
        const auto boot = image.Read(0, 512);
        const std::int64_t cluster = std::int64_t{boot[0x0B] | boot[0x0C] << 8} * boot[0x0D];
        std::int64_t mft = 0;
        std::memcpy(&mft, boot.data() + 0x30, 8);
        const std::string want = "/DELETED.TXT";
        for (const ManifestRow& row : LoadManifest(kImage))
            if (row.path == want)
                record_ = image.Read(mft * cluster + std::stoll(row.Tag("mft")) * 1024, 1024);
    }
    // True only when a full 1024-byte record was copied.
    bool Ok() const { return record_.size() == 1024; }
    // Works on a copy, so record_ keeps its own number. The copy's record-number field at 0x2C is
    // overwritten, and the record is written at the start of the block. The block must be below
    // 600.
    void Plant(std::int64_t block, std::uint32_t number) {
        auto rec = record_;
        std::memcpy(rec.data() + 0x2C, &number, 4);
        std::memcpy(image_.data() + block * kBlock, rec.data(), rec.size());
    }
    // 600 zeroed 64 KiB blocks (39,321,600 bytes). The field is public so tests can corrupt
    // planted bytes in place.
    std::vector<std::uint8_t> image_ = std::vector<std::uint8_t>(600 * kBlock, 0);
    static constexpr std::int64_t kBlock = 65536;

  private:
    std::vector<std::uint8_t> record_;
};

// Adds up the byte count of every read request passed on to the memory source. Tests compare that
// total with the image size to see how much a tuning skips.
class CountingSource final : public ByteSource {
  public:
    explicit CountingSource(std::vector<std::uint8_t> image) : inner_(std::move(image)) {}
    SourceRead Read(void* dest, std::uint64_t count, std::int64_t offset) override {
        bytes += count;
        return inner_.Read(dest, count, offset);
    }
    std::int64_t Length() const override { return inner_.Length(); }
    std::uint64_t bytes = 0;

  private:
    MemorySource inner_;
};

struct PlantedScan {
    // The counting source serves both the context's reads and, through FailingSource with the
    // given bad ranges, the raw reader's reads. The context holds references to this object's
    // members. The scan runs in the constructor, after all members are built, and its return value
    // is kept in result.
    PlantedScan(std::vector<std::uint8_t> bytes, int tune, std::vector<ByteRange> bad = {}) {
        settings.deepScanTune = tune;
        source = std::make_shared<CountingSource>(std::move(bytes));
        drive.Letter = 'd';
        drive.TotalBytes = source->Length();
        raw.Open(std::make_shared<FailingSource>(source, std::move(bad)));
        ScanContext ctx(view, stop, session.texts, settings, session.catalogue, drive, 0, source);
        ctx.raw = &raw;
        result = ClusterScan(ctx, kNtfsDeepScan);
    }
    // Sorted so comparisons do not depend on the order in which records were found.
    std::vector<std::int32_t> Ids() {
        std::vector<std::int32_t> ids;
        for (std::size_t i = 0; i < session.catalogue.Count(); ++i)
            ids.push_back(session.catalogue.At(i).RecordId);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    Session session;
    LogCapture view;
    std::atomic<bool> stop{false};
    TProgramSettings settings;
    DriveInfo drive;
    std::shared_ptr<CountingSource> source;
    RawReader raw;
    int result = 0;
};

// With tune 7, 145 empty blocks in a row start jumps of 128 blocks: blocks 0..145 are read,
// then 274, 403, ... A find in block 403 reads 275..402 again; block 200 is never read.
TEST(ClusterScanTuning, Tune7JumpsOverEmptyStretchesAndStepsBackAfterAFind) {
    PlantedRecords p;
    ASSERT_TRUE(p.Ok()) << "fixture " << kImage << " missing";
    p.Plant(200, 1000); // jumped over for good
    p.Plant(300, 1001); // found again by the step back
    p.Plant(403, 1002); // read after a jump
    // p.image_ is copied, so the same planted image is scanned again below with tune 0.
    PlantedScan tuned(p.image_, 7);
    ASSERT_EQ(tuned.result, 1);
    EXPECT_EQ(tuned.Ids(), (std::vector<std::int32_t>{1001, 1002}));
    // The jumps must skip at least a fifth of the image.
    EXPECT_LT(tuned.source->bytes, p.image_.size() * 4 / 5);

    PlantedScan every(p.image_, 0);
    EXPECT_EQ(every.Ids(), (std::vector<std::int32_t>{1000, 1001, 1002}));
    // Tune 0: every sector, besides the few the probe reads.
    EXPECT_GE(every.source->bytes, p.image_.size());
    EXPECT_LT(every.source->bytes, p.image_.size() + 65536);
}

TEST(ClusterScanTuning, AFailedReadIsReportedAndEndsTheScanWithWhatWasFound) {
    PlantedRecords p;
    ASSERT_TRUE(p.Ok()) << "fixture " << kImage << " missing";
    p.Plant(40, 3000);
    p.Plant(45, 3001); // in the same read as the bad sector, before it
    p.Plant(60, 3002); // after it: never read
    // One 512-byte sector, 4096 bytes into block 46, at byte 46*65536 + 4096 = 3,018,752.
    PlantedScan scan(p.image_, 0, {{46 * PlantedRecords::kBlock + 4096, 512}});
    // A failed read still gives result 1, and the records found before it stay listed.
    EXPECT_EQ(scan.result, 1);
    EXPECT_EQ(scan.Ids(), (std::vector<std::int32_t>{3000, 3001}));
    const std::string error = scan.session.Msg(msg::ReadError) + " ";
    EXPECT_TRUE(std::any_of(scan.view.lines.begin(), scan.view.lines.end(),
                            [&](const std::string& l) { return l.rfind(error, 0) == 0; }));
}

// Larger tunes jump further and tolerate fewer empty blocks before jumping. With 7, Tolerated 144
// means the 145th empty block in a row starts a 128-block jump, as the Tune7 test traces.
// StepBlocks 0 never jumps.
TEST(ClusterScanTuning, TableFromQualityToSpeed) {
    EXPECT_EQ(TuningFor(0).StepBlocks, 0);
    EXPECT_EQ(TuningFor(1).StepBlocks, 2);
    EXPECT_EQ(TuningFor(1).Tolerated, 240);
    EXPECT_EQ(TuningFor(7).StepBlocks, 128);
    EXPECT_EQ(TuningFor(7).Tolerated, 144);
    EXPECT_EQ(TuningFor(12).StepBlocks, 256);
    EXPECT_EQ(TuningFor(12).Tolerated, 128);
}

TEST(ClusterScanRecords, SameRecordNumberTwiceIsOneFileAndATornCopyIsNone) {
    PlantedRecords p;
    ASSERT_TRUE(p.Ok()) << "fixture " << kImage << " missing";
    p.Plant(10, 2000);
    p.Plant(20, 2000);
    p.Plant(30, 2001);
    // Flipping the last byte of the second sector breaks that sector's update-sequence check, so
    // the copy at block 30 must be rejected.
    p.image_[30 * PlantedRecords::kBlock + 1022] ^= 0xFF; // the second sector's end word
    PlantedScan scan(p.image_, 0);
    EXPECT_EQ(scan.Ids(), (std::vector<std::int32_t>{2000}));
    // The first copy wins: block 10 starts at sector 10*128, since a 64 KiB block holds 128
    // sectors of 512 bytes.
    EXPECT_EQ(scan.session.catalogue.At(0).RecordSector, 10 * 128);
    // The record's file sat in the volume root, so its folder is the root of drive 'd', shown as
    // D:\.
    EXPECT_EQ(scan.session.catalogue.At(0).FolderText(), "D:\\");
}

// Records 100 and 101 name each other as parent. Building the path stops after the root and 20
// folders, giving 21 backslashes. A parent that was never added, like 300 or 777, becomes a
// numbered deleted folder directly under the root.
TEST(ClusterScanFolders, LoopsOfParentsEndAndUnknownParentsBecomeDeletedFoldersUnderTheRoot) {
    Session s;
    OwnContext own(s);
    own.drive.Letter = 'e';
    FoundRecords r(own.ctx);
    // The calls run in this order: Start, then the entries, then AddOrphanFolders, then the path
    // lookups.
    r.Start();
    r.AddFolderEntry(100, "a", 101, false);
    r.AddFolderEntry(101, "b", 100, false);
    r.AddFolderEntry(200, "x", 300, true);
    r.AddOrphanFolders();
    const std::string loop = *r.RawFolderPath(100);
    EXPECT_EQ(std::count(loop.begin(), loop.end(), '\\'), 21); // the root and 20 folders
    EXPECT_EQ(*r.RawFolderPath(200), "E:\\" + s.Msg(msg::DeletedFolder, "300") + "\\x\\");
    EXPECT_EQ(*r.RawFolderPath(777), "E:\\" + s.Msg(msg::DeletedFolder, "777") + "\\");
    EXPECT_EQ(*r.RawFolderPath(20), "E:\\");
}

TEST(ClusterScanExtract, ClusterSizeEstimate) {
    struct Case {
        std::int64_t allocated, clusters, size;
        std::uint32_t volume, want;
    };
    const Case cases[] = {
        {40960, 10, 40000, 8, 8},        // 4 KiB clusters, as the volume's
        {40960, 10, 40000, 0, 8},        // no volume geometry
        {5120, 10, 5000, 8, 8},          // one sector estimated: rounded to 4; the volume's 8 covers it
        {5120, 10, 5000, 0, 4},          // rounded up to 4
        {81920, 10, 81920, 8, 16},       // 16 sectors; the volume's 8 would not hold the size
        {1 << 20, 1, 1 << 20, 8, 2048},  // 1 MiB clusters stay
        {1ll << 40, 1, 1ll << 40, 8, 0}, // no NTFS cluster is that large
        {4096, 0, 4096, 8, 0},           // no clusters: nothing to estimate
    };
    // The per-cluster size is allocated/clusters in 512-byte sectors. For example, 40960/10 = 4096
    // bytes is 8 sectors, and 81920/10 = 8192 bytes is 16 sectors.
    for (const Case& c : cases)
        EXPECT_EQ(EstimateClusterSectors(c.allocated, c.clusters, c.size, 512, c.volume), c.want)
            << c.allocated << " " << c.clusters;
}

} // namespace
} // namespace dorvane::test

namespace dorvane::test {
namespace {

// mkntfs over an old FAT32 volume, then files written and deleted on the NTFS one.
TEST(ClusterScanRaw, FindsTheNtfsRecordsAndTheOldFatEntriesNumberedAboveThem) {
    // A raw scan must find both kinds of entry. Every FAT entry is numbered above the highest NTFS
    // record.
    constexpr const char* kOverFat = "ntfs_over_fat32";
    FatTestImage image;
    LOAD_NTFS_FIXTURE_OR_SKIP(image, kOverFat);
    Session& s = image.Open();
    s.settings.detectExistingFiles = false;
    ASSERT_EQ(ClusterScan(Ctx(s), kRawScan), 1);
    std::int32_t highestNtfs = 0;
    // Starts at INT32_MAX, so with no FAT entries the order check passes by itself. The fat count
    // at the end then catches that case.
    std::int32_t lowestFat = INT32_MAX;
    // A multimap, because FAT entries found without folders can share a bare name.
    std::multimap<std::string, const FileInfo*> fatByName;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const FileInfo& f = s.catalogue.At(i);
        if (f.Source == kSourceRawNtfs) highestNtfs = std::max(highestNtfs, f.RecordId);
        if (f.Source == kSourceRawFat) {
            lowestFat = std::min(lowestFat, f.RecordId);
            fatByName.emplace(f.Name, &f);
        }
    }
    EXPECT_GT(lowestFat, highestNtfs);
    EXPECT_GE(highestNtfs, 24);
    const auto found = Found(s);
    int ntfs = 0;
    int fat = 0;
    for (const ManifestRow& row : LoadManifest(kOverFat)) {
        SCOPED_TRACE(row.path);
        if (row.Has("ntfs") && row.state == "deleted") {
            const auto it = found.find(row.path);
            ASSERT_NE(it, found.end());
            std::vector<std::uint8_t> bytes;
            ASSERT_EQ(Recover(s, *it->second, bytes), kReadOk);
            EXPECT_EQ(Sha(bytes), row.sha256);
            ++ntfs;
        }
        // The surface finds FAT entries without their folders, under their long names. With
        // both FAT boot sectors gone, the old root's volume label says where the data starts.
        const std::string name = row.path.substr(row.path.rfind('/') + 1);
        if (row.Has("fat") && !row.Folder() && row.size > 0 && !row.Has("lost-first-char") &&
            !row.Has("entry-lost") && !row.Has("fragmented") && row.overwritten == "no" &&
            fatByName.count(name)) {
            std::vector<std::uint8_t> bytes;
            const auto [from, to] = fatByName.equal_range(name);
            bool same = false;
            // Tries each entry with that name and stops at the first one whose bytes recover with
            // the manifest hash. bytes is refilled on each try.
            for (auto it = from; it != to && !same; ++it)
                same = Recover(s, *it->second, bytes) == kReadOk && Sha(bytes) == row.sha256;
            EXPECT_TRUE(same);
            ++fat;
        }
    }
    // Exactly three deleted NTFS files are expected, and more than twenty FAT files must recover
    // by name.
    EXPECT_EQ(ntfs, 3);
    EXPECT_GT(fat, 20);
}

} // namespace
} // namespace dorvane::test
