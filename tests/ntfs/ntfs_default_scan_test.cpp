// The NTFS Default scan on synthetic volumes: which records are listed and how, folder
// paths, the zero-size rule, conditions with shared clusters and the header check.

#include <gtest/gtest.h>

#include "base/MessageIds.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/SyntheticDrive.h"

#include "support/TestContext.h"

namespace dorvane::test {
namespace {

// Builds small NTFS volumes record by record with SyntheticNtfs and SynRecord, wraps each in a
// SyntheticDrive, runs NtfsDefaultScan over the drive's session and checks what lands in the
// catalogue, in the drive's folder table and in the log. Each test sets its records, builds the
// image, then changes session settings, hooks or views before scanning, because the scan reads
// them while it runs. DeletedFile and Folder make the two kinds of record most tests need.
// Clusters are 4,096 bytes throughout, so sizes and cluster numbers can be checked against each
// other.
constexpr std::uint32_t kCluster = 4096;

// A deleted file with data in clusters lcn .. lcn + count - 1.
SynRecord DeletedFile(const std::u16string& name, std::uint32_t parent, std::int64_t lcn, std::int64_t count,
                      int createdMinute = 0) {
    // Flags 0 leave both the in-use and the directory bit of the record header clear, so the
    // record reads as a deleted file.
    SynRecord r(1024, 0);
    // Modified one minute after created; the creation minute decides which of two deleted files
    // sharing clusters is the newer.
    r.Times(FileTimeAt(createdMinute), FileTimeAt(createdMinute + 1)).FileName(parent, name);
    // Runs cover VCN 0 to count - 1 from lcn, and the real size is 10 bytes short of the
    // allocation: a count of 3 gives 12,288 allocated and a listed Size of 12,278.
    r.NonResident(0x80, 0, count - 1, {{lcn, count}}, count * kCluster, count * kCluster - 10);
    return r;
}

SynRecord Folder(const std::u16string& name, std::uint32_t parent, bool live = true) {
    // Flags 0x03 mark a directory in use, 0x02 a directory no longer in use.
    SynRecord r(1024, live ? 0x03 : 0x02);
    r.Times(0, 0).FileName(parent, name);
    return r;
}

// Only records 20, 21, 25 and 27 may reach the catalogue, as the final count of 4 holds; every
// other record is set up to be skipped for one reason each.
TEST(NtfsDefaultScan, ListsDeletedFilesWithNameFolderSizeDatesAndCondition) {
    SyntheticNtfs syn(kCluster, 1024, 64);
    syn.Set(16, Folder(u"Docs", 5));
    // Also set as used in the MFT bitmap, so Docs is a live folder.
    syn.SetInUse(16, true);
    syn.Set(17, Folder(u"Old", 16, false)); // a deleted folder
    syn.Set(20, DeletedFile(u"report.txt", 17, 300, 3));
    // Two names on one record, the DOS-namespace short name and the Win32 long name; the listing
    // must show the long one.
    SynRecord names(1024, 0);
    names.Times(FileTimeAt(0), FileTimeAt(0))
        .FileName(5, u"LONGNA~1.TXT", 2)
        .FileName(5, u"Long name.txt", 1);
    names.Resident(0x80, {'x'});
    syn.Set(21, names);
    syn.Set(22, Folder(u"gone dir", 5, false)); // deleted directory: never a file
    SynRecord live = DeletedFile(u"live.txt", 5, 320, 1);
    // Offset 0x16 holds the record header flags; bit 0 makes the record in use although the MFT
    // bitmap says free.
    live.Raw()[0x16] = 0x01;
    syn.Set(23, live); // in use by its flags
    syn.Set(24, DeletedFile(u"mapped.txt", 5, 330, 1));
    syn.SetInUse(24, true); // in use by the MFT bitmap
    // Without Times, no times are given; the test still expects a creation time past day 40000,
    // size 0 and condition 0.
    SynRecord noInfo(1024, 0);
    noInfo.FileName(5, u"no info.txt").Resident(0x80, {'x', 'y'});
    syn.Set(25, noInfo);
    SynRecord blank(1024, 0);
    blank.Times(0, 0).FileName(5, u"  ").Resident(0x80, {'x'});
    syn.Set(26, blank);
    syn.Set(27, DeletedFile(u"orphan.txt", 40, 340, 1)); // parent 40 is now a file
    // Record 40 now holds a live file, so orphan.txt's parent is no longer a folder and its path
    // falls back to "Deleted 40".
    SynRecord reused(1024, 0x01);
    reused.Times(0, 0).FileName(5, u"reused.txt").Resident(0x80, {'r'});
    syn.Set(40, reused);
    syn.SetInUse(40, true);
    SyntheticDrive d(syn.Build());
    Session& s = d.S();
    // Every listed time moves two hours later, which the Created and Modified checks add as 2.0 /
    // 24 of a day.
    s.utcOffset = 2 * 3600; // two hours east of UTC
    // Folder text shows the drive letter in upper case, whatever case the drive list holds.
    const char letter = static_cast<char>(std::toupper(s.drives[0].Letter));
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);

    const FileInfo* report = d.Find("report.txt");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->FolderText(), std::string(1, letter) + ":\\Docs\\Old\\");
    EXPECT_EQ(report->ParentId, 17);
    EXPECT_EQ(report->RecordId, 20);
    EXPECT_EQ(report->Size, 3 * kCluster - 10);
    EXPECT_EQ(report->Condition, 100);
    // AuxCluster is the first cluster of the data run, 300 here.
    EXPECT_EQ(report->AuxCluster, 300);
    EXPECT_EQ(report->Source, kSourceNtfs);
    EXPECT_EQ(report->RecordSector, -1);
    EXPECT_FALSE(report->Exists);
    EXPECT_NEAR(report->Created, 43831.0 + 2.0 / 24, 1e-9); // 2020-01-01 00:00 UTC at 02:00 local
    // One minute is 1/1440 of a day.
    EXPECT_NEAR(report->Modified, 43831.0 + 2.0 / 24 + 1.0 / 1440, 1e-9);

    ASSERT_TRUE(d.Find("Long name.txt"));
    EXPECT_EQ(d.Find("Long name.txt")->Condition, 100); // resident
    EXPECT_FALSE(d.Find("gone dir"));
    EXPECT_FALSE(d.Find("live.txt"));
    EXPECT_FALSE(d.Find("mapped.txt"));
    EXPECT_FALSE(d.Find("  "));
    const FileInfo* noInfoFile = d.Find("no info.txt");
    ASSERT_TRUE(noInfoFile); // listed although its size is 0 and zero-sized files are not wanted
    EXPECT_EQ(noInfoFile->Size, 0);
    EXPECT_EQ(noInfoFile->Condition, 0);
    EXPECT_GT(noInfoFile->Created, 40000.0);
    const FileInfo* orphan = d.Find("orphan.txt");
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->FolderText(), std::string(1, letter) + ":\\Deleted 40\\");

    // The folders met are in the drive's table; the deleted one says so.
    const auto& table = s.catalogue.FolderTable(0);
    // Linear search of the drive's folder table by record number; null when the scan never met
    // that folder.
    auto folder = [&](int id) -> const FolderInfo* {
        for (const auto& f : table)
            if (f.Id == id) return &f;
        return nullptr;
    };
    ASSERT_TRUE(folder(16) && folder(17) && folder(40));
    EXPECT_EQ(folder(16)->Deleted, 0);
    EXPECT_EQ(folder(17)->Deleted, 1);
    EXPECT_EQ(folder(17)->ParentId, 16);
    // Record 40 is kept as a deleted folder with the parent its file name gives, although it is
    // now a live file.
    EXPECT_EQ(folder(40)->Deleted, 1);
    EXPECT_EQ(folder(40)->ParentId, 5);
    EXPECT_EQ(s.catalogue.Count(), 4u);
    EXPECT_TRUE(d.Logged(s.Msg(msg::Analyzing)));
}

// allocated.txt has two clusters but a real size of 0; the setting alone decides whether size-0
// files appear, and when they do both rate Excellent.
TEST(NtfsDefaultScan, ZeroSizedFilesAreListedOnlyWhenWanted) {
    SyntheticNtfs syn(kCluster, 1024, 64);
    SynRecord empty(1024, 0);
    empty.Times(0, 0).FileName(5, u"empty.txt").Resident(0x80, {});
    SynRecord emptyWithClusters(1024, 0);
    emptyWithClusters.Times(0, 0)
        .FileName(5, u"allocated.txt")
        .NonResident(0x80, 0, 1, {{300, 2}}, 2 * kCluster, 0);
    syn.Set(20, empty);
    syn.Set(21, emptyWithClusters);
    for (bool wanted : {false, true}) {
        // A fresh drive per pass, so the first scan's catalogue cannot carry into the second.
        SyntheticDrive d(syn.Build());
        d.S().settings.detectZeroSizedFiles = wanted;
        ASSERT_EQ(NtfsDefaultScan(test::Ctx(d.S())), 1);
        EXPECT_EQ(d.S().catalogue.Count(), wanted ? 2u : 0u);
        if (!wanted) continue;
        EXPECT_EQ(d.Find("empty.txt")->Condition, 100);
        EXPECT_EQ(d.Find("allocated.txt")->Condition, 100); // size 0 with free clusters
    }
}

// Condition is the share of a file's clusters that are free and not claimed by a newer deleted
// file: older.txt loses 302 and 303 to newer.txt, created an hour later, keeping 2 of 4, which
// gives 50; half.txt has 500 and 501 in use, also 2 of 4.
TEST(NtfsDefaultScan, SharedFreeClustersBelongToTheNewestFile) {
    SyntheticNtfs syn(kCluster, 1024, 64);
    syn.Set(20, DeletedFile(u"older.txt", 5, 300, 4, 0));   // 300..303
    syn.Set(21, DeletedFile(u"newer.txt", 5, 302, 4, 60));  // 302..305
    syn.Set(22, DeletedFile(u"reused.txt", 5, 400, 2, 30)); // all in use again
    syn.Set(23, DeletedFile(u"half.txt", 5, 500, 4, 30));   // half in use again
    // Marks the clusters in use in the volume's cluster bitmap.
    syn.Use(400, 2);
    syn.Use(500, 2);
    SyntheticDrive d(syn.Build());
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(d.S())), 1);
    EXPECT_EQ(d.Find("newer.txt")->Condition, 100);
    EXPECT_EQ(d.Find("older.txt")->Condition, 50);
    EXPECT_EQ(d.Find("reused.txt")->Condition, 0);
    EXPECT_EQ(d.Find("reused.txt")->AuxCluster, 0); // rated in the first pass only
    EXPECT_EQ(d.Find("half.txt")->Condition, 50);
}

// Folders 16 to 40 are named da to dy; deep.txt's path keeps only the twenty nearest, df to dy,
// and drops da to de.
TEST(NtfsDefaultScan, FolderPathsHoldTheTwentyNearestFoldersAndSurviveCycles) {
    SyntheticNtfs syn(kCluster, 1024, 64);
    // 25 nested folders 16..40, deepest 40; a file in it.
    for (std::uint32_t n = 16; n <= 40; ++n)
        syn.Set(
            n, Folder(u"d" + std::u16string(1, static_cast<char16_t>(u'a' + (n - 16))), n == 16 ? 5 : n - 1));
    syn.Set(41, DeletedFile(u"deep.txt", 40, 300, 1));
    // Two folders that are each other's parent.
    syn.Set(42, Folder(u"ping", 43));
    syn.Set(43, Folder(u"pong", 42));
    syn.Set(44, DeletedFile(u"loop.txt", 42, 310, 1));
    // A parent whose record cannot be read.
    syn.SetRaw(45, std::vector<std::uint8_t>(1024, 0xEE));
    syn.Set(46, DeletedFile(u"lost.txt", 45, 320, 1));
    SyntheticDrive d(syn.Build());
    Session& s = d.S();
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);
    const std::string drive = std::string(1, static_cast<char>(std::toupper(s.drives[0].Letter))) + ":\\";
    std::string expected = drive;
    // 'f' to 'y' is twenty letters.
    for (char c = 'f'; c <= 'y'; ++c)
        expected += std::string("d") + c + "\\";
    EXPECT_EQ(d.Find("deep.txt")->FolderText(), expected);
    const std::string loop = d.Find("loop.txt")->FolderText();
    // The cycle is followed until twenty folders are in the path: 21 backslashes are the one after
    // the drive and one after each folder.
    EXPECT_EQ(loop.rfind(drive + "pong\\ping\\pong\\", 0), 0u);
    EXPECT_EQ(std::count(loop.begin(), loop.end(), '\\'), 21);
    // An unreadable parent record makes the whole folder text the PathError message.
    EXPECT_EQ(d.Find("lost.txt")->FolderText(), s.Msg(msg::PathError));
}

TEST(NtfsDefaultScan, QueuedFoldersLimitTheFindings) {
    SyntheticNtfs syn(kCluster, 1024, 64);
    syn.Set(16, Folder(u"Keep", 5));
    syn.Set(17, Folder(u"Skip", 5));
    syn.Set(20, DeletedFile(u"a.txt", 16, 300, 1));
    syn.Set(21, DeletedFile(u"b.txt", 17, 310, 1));
    SyntheticDrive d(syn.Build());
    const char letter = static_cast<char>(std::tolower(d.S().drives[0].Letter));
    // The queued path has a lower-case drive letter and an upper-case folder name, so matching
    // must ignore case; files outside it are not listed.
    d.S().queuedFolders = {std::string(1, letter) + ":\\KEEP\\"};
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(d.S())), 1);
    EXPECT_TRUE(d.Find("a.txt"));
    EXPECT_FALSE(d.Find("b.txt"));
}

TEST(NtfsDefaultScan, ImagesWhoseStartNoDetectorRecognisesAreOverwritten) {
    SyntheticNtfs syn(kCluster, 1024, 64);
    // Only good.JPG's cluster starts with the two bytes the hook below checks; bad.jpeg's is left
    // as zeros.
    syn.Write(300, {0xFF, 0xD8, 0xFF});
    syn.Set(20, DeletedFile(u"good.JPG", 5, 300, 1));
    syn.Set(21, DeletedFile(u"bad.jpeg", 5, 310, 1));
    syn.Set(22, DeletedFile(u"other.txt", 5, 320, 1));
    struct Case {
        bool cft;
        bool hook;
        int good, bad, other;
    };
    // Header checks with a hook, checks off, checks on without a hook: only the first may lower a
    // rating, taking bad.jpeg to 0.
    for (const Case& c : {Case{true, true, 100, 0, 100}, Case{false, true, 100, 100, 100},
                          Case{true, false, 100, 100, 100}}) {
        SyntheticDrive d(syn.Build());
        d.S().settings.checkFileHeaders = c.cft;
        std::vector<std::string> asked;
        d.S().recognise = nullptr;
        if (c.hook)
            d.S().recognise = [&](const std::uint8_t* data, std::size_t size, const std::string& ext) {
                asked.push_back(ext);
                return size == 32 * kCluster && data[0] == 0xFF && data[1] == 0xD8;
            };
        ASSERT_EQ(NtfsDefaultScan(test::Ctx(d.S())), 1);
        EXPECT_EQ(d.Find("good.JPG")->Condition, c.good);
        EXPECT_EQ(d.Find("bad.jpeg")->Condition, c.bad);
        EXPECT_EQ(d.Find("other.txt")->Condition, c.other);
        if (c.cft && c.hook) {
            EXPECT_EQ(asked, (std::vector<std::string>{".JPG", ".jpeg"})); // as the names spell them
        }
    }
}

TEST(NtfsDefaultScan, ReportsVolumesItCannotUse) {
    SyntheticNtfs syn(kCluster, 1024, 64);
    syn.Set(20, DeletedFile(u"a.txt", 5, 300, 1));
    const auto good = syn.Build();
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        int result;
        int message; // -1: none
    };
    // Byte offset of MFT record 0 in the image.
    const std::size_t mft = SyntheticNtfs::kMftCluster * kCluster;
    std::vector<std::uint8_t> record0(good.begin() + static_cast<std::ptrdiff_t>(mft),
                                      good.begin() + static_cast<std::ptrdiff_t>(mft + 1024));
    // Fixups are undone on a copy so record 0's attributes can be parsed; the offset found there
    // is then used in the raw image.
    ApplyFixups(record0);
    const std::size_t mftBitmap =
        mft + FindAttribute(ByteReader(record0.data(), record0.size()), 0xB0)->Offset();
    // 0xC0 over the first byte of the $BITMAP attribute type removes it from record 0; bytes 3 to
    // 6 start the boot sector's OEM name; BAAD replaces the FILE signature.
    const Case cases[] = {
        // Each leaves the drive unscanned, which the caller must hear.
        {"no $BITMAP in the MFT record", mftBitmap, {0xC0}, 0, msg::MftBitmapError},
        {"not NTFS", 3, {'F', 'A', 'T', '3'}, 0, -1},
        {"MFT record 0 broken, no mirror", mft, {'B', 'A', 'A', 'D'}, 0, msg::CannotLoadMft},
    };
    for (const Case& c : cases) {
        auto img = good;
        std::copy(c.bytes.begin(), c.bytes.end(), img.begin() + static_cast<std::ptrdiff_t>(c.at));
        SyntheticDrive d(img);
        EXPECT_EQ(NtfsDefaultScan(test::Ctx(d.S())), c.result) << c.what;
        EXPECT_EQ(d.S().catalogue.Count(), 0u) << c.what;
        if (c.message >= 0) {
            EXPECT_TRUE(d.Logged(d.S().Msg(c.message))) << c.what;
        }
    }
}

// Without $Bitmap nothing tells free clusters from used ones: the files are still listed,
// a resident one keeps "Excellent" (its data is in its record), the others are "Unknown".
TEST(NtfsDefaultScan, WithoutTheClusterBitmapListsFilesUnrated) {
    SyntheticNtfs syn(kCluster, 1024, 64);
    syn.Set(20, DeletedFile(u"a.txt", 5, 300, 1));
    SynRecord resident(1024, 0);
    resident.Times(FileTimeAt(0), FileTimeAt(1)).FileName(5, u"r.txt").Resident(0x80, {'h', 'i'});
    syn.Set(21, resident);
    auto img = syn.Build();
    const std::string broken = "BAAD";
    // Record 6 is $Bitmap; BAAD over its signature makes it unreadable, yet the scan still returns
    // 1.
    std::copy(broken.begin(), broken.end(), img.begin() + SyntheticNtfs::kMftCluster * kCluster + 6 * 1024);
    SyntheticDrive d(img);
    EXPECT_EQ(NtfsDefaultScan(test::Ctx(d.S())), 1);
    EXPECT_TRUE(d.Logged(d.S().Msg(msg::CannotReadBitmap)));
    ASSERT_EQ(d.S().catalogue.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const FileInfo& f = d.S().catalogue.At(i);
        EXPECT_EQ(f.Condition, f.Name == "r.txt" ? 100 : kConditionUnknown) << f.Name;
    }
}

TEST(NtfsDefaultScan, AStopRequestKeepsWhatWasFound) {
    SyntheticNtfs syn(kCluster, 1024, 64);
    syn.Set(20, DeletedFile(u"a.txt", 5, 300, 1));
    SyntheticDrive d(syn.Build());
    // Set before the scan starts: it still returns 1, with nothing found.
    d.S().stopRequest = true;
    EXPECT_EQ(NtfsDefaultScan(test::Ctx(d.S())), 1);
    EXPECT_EQ(d.S().catalogue.Count(), 0u);
}

// Memory running out is not the drive's fault: the scan says what ran out and ends
// with what it found, never as an unreadable drive.
TEST(NtfsDefaultScan, OutOfMemoryIsLoggedAsSuchAndIsNoUnreadableDrive) {
    // Every progress report throws std::bad_alloc; only Error lines are kept, so the test can
    // check exactly one names the exception's text.
    class OutOfMemoryView final : public ScanView {
      public:
        void LogLine(const std::string& text, LogKind kind, bool) override {
            if (kind == LogKind::Error) errors.push_back(text);
        }
        void LogStatus(const std::string&) override {}
        void SetProgress(int) override { throw std::bad_alloc(); }
        std::vector<std::string> errors;
    };
    SyntheticNtfs syn(kCluster, 1024, 64);
    syn.Set(20, DeletedFile(u"report.txt", 5, 300, 3));
    SyntheticDrive d(syn.Build());
    Session& s = d.S();
    OutOfMemoryView view;
    s.SetView(&view);
    EXPECT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0], s.Msg(msg::ErrorWithText, std::bad_alloc().what()));
    // The view is destroyed before the drive owning the session, so the session is detached from
    // it first.
    s.SetView(nullptr);
}

} // namespace
} // namespace dorvane::test
