// Damaged FAT volumes: cut images, unreadable sectors and sizes no volume holds are
// damage. Nothing damaged is rated "Excellent" or read back as a success, and no read
// writes more than the volume holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "app/Analysers.h"
#include "app/Recovery.h"
#include "base/MessageIds.h"
#include "base/ReadResult.h"
#include "clusterscan/ClusterScan.h"
#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"
#include "volume/ByteSource.h"

#include "support/CountingSink.h"
#include "support/DamageTable.h"
#include "support/FailingSource.h"
#include "support/NoPrompts.h"
#include "support/TestContext.h"

namespace dorvane::test {
namespace {

namespace fs = std::filesystem;

struct FileRow {
    std::string content; // intact, damaged, lost, none
    bool exact = false;
};

std::map<std::string, FileRow> LoadFiles(const std::string& variant) {
    std::map<std::string, FileRow> rows;
    for (const auto& [path, r] : LoadDamageTable(variant))
        rows[path] = {r.content, r.exact};
    return rows;
}

class FatDamage : public ::testing::TestWithParam<const char*> {};

TEST_P(FatDamage, NothingDamagedIsExcellentOrReadBackWhole) {
    const std::string variant = GetParam();
    TempDir dir;
    const std::string cmd = "'" + FixturePath("damaged.sh").string() + "' '" + dir.path().string() + "' " +
                            variant + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const fs::path img = dir.path() / (variant + ".img");
    const std::vector<ByteRange> bad = LoadRanges((dir.path() / (variant + ".ranges")).string());

    Session s;
    s.driveSources.Devices = false;
    s.driveSources.Images = {img.string()};
    s.EnumerateDrives();
    ASSERT_EQ(s.drives.size(), 1u);
    ScanContext ctx = s.MakeContext(0, s.Reporter());
    ASSERT_TRUE(ctx.source);
    if (!bad.empty()) ctx.source = std::make_shared<FailingSource>(ctx.source, bad);
    const std::int64_t length = ctx.source->Length();

    // A cut or unreadable boot region may leave nothing to scan: what is listed is checked.
    (void)FatDefaultScan(ctx);
    auto files = LoadFiles(variant);
    const auto manifest = LoadManifest(variant.substr(0, variant.find('_')));
    std::map<std::string, std::string> sha;
    for (const ManifestRow& row : manifest) {
        std::string path = row.path;
        // A short name whose first byte the deletion took is listed with "_" for it.
        if (row.Has("lost-first-char")) path[path.rfind('/') + 1] = '_';
        // A file of the recycle bin is listed under the name its index gives back.
        if (const std::string orig = row.Tag("orig"); orig.size() > 2) {
            path = orig.substr(2);
            std::replace(path.begin(), path.end(), '\\', '/');
        }
        files[path] = files[row.path];
        sha[path] = row.sha256 + (row.Has("fragmented") ? "?" : "");
    }
    int damaged = 0, exact = 0;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const FileInfo& f = s.catalogue.At(i);
        const std::string path = ManifestPath(f);
        const auto row = files.find(path);
        ASSERT_NE(row, files.end()) << path;
        SCOPED_TRACE(path);
        VectorSink sink(length);
        const int result = ReadFatFileData(ctx, f, sink, true);
        EXPECT_LE(sink.Written(), length);
        if (!row->second.exact) {
            EXPECT_LT(f.Condition, 100);
            if (row->second.content == "damaged" || row->second.content == "lost") {
                EXPECT_NE(result, kReadOk);
                ++damaged;
            }
        } else if (f.Size > 0 && sha[path].back() != '?') {
            EXPECT_EQ(result, kReadOk);
            EXPECT_EQ(Sha256Hex(sink.bytes), sha[path]);
            ++exact;
        }
    }
    RecordProperty("damaged", damaged);
    RecordProperty("exact", exact);
    if (variant != "fat32_cut_fat" && variant != "fat32_zero_boot") {
        EXPECT_GT(damaged, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, FatDamage,
                         ::testing::Values("fat32_cut_data", "fat32_cut_fat", "fat32_bad",
                                           "fat32_zero_boot"));

// A zeroed boot sector costs nothing: the drive list offers the volume as FAT32 by its
// backup boot sector, and the scan lists the sound image's files with the same ratings.
TEST(FatDamage, ZeroedBootSectorIsReadByItsBackup) {
    TempDir dir;
    const std::string cmd = "'" + FixturePath("damaged.sh").string() + "' '" + dir.path().string() +
                            "' fat32 fat32_zero_boot >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::map<std::string, int> listed[2];
    for (int i = 0; i < 2; ++i) {
        Session s;
        LogCapture log;
        s.SetView(&log);
        s.driveSources.Devices = false;
        s.driveSources.Images = {(dir.path() / (i == 0 ? "fat32.img" : "fat32_zero_boot.img")).string()};
        s.EnumerateDrives();
        ASSERT_EQ(s.drives.size(), 1u);
        EXPECT_EQ(s.drives[0].FsType, 2);
        ScanContext ctx = s.MakeContext(0, s.Reporter());
        ASSERT_EQ(FatDefaultScan(ctx), 1);
        for (std::size_t k = 0; k < s.catalogue.Count(); ++k)
            listed[i][ManifestPath(s.catalogue.At(k))] = s.catalogue.At(k).Condition;
        const std::string warning = s.Msg(msg::BackupBootSector, "3072");
        EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), warning), i == 0 ? 0 : 1);
    }
    EXPECT_FALSE(listed[0].empty());
    EXPECT_EQ(listed[1], listed[0]);
}

// Sets the size of every deleted file's short entry (the entry after the long-name slots
// the listing starts it at); how many were set.
std::size_t SetDeletedSizes(FatTestImage& img, std::uint32_t size) {
    Session& s = img.Open();
    std::vector<FileInfo> deleted;
    ListFatDeletedEntries(Ctx(s), deleted);
    std::size_t set = 0;
    for (const FileInfo& f : deleted) {
        for (std::int64_t at = f.Location, slots = 0; slots < 21; at += 32, ++slots) {
            const auto e = img.Read(at, 32);
            if (e.size() < 32 || e[11] == 0x0F) continue;
            if (e[0] == 0xE5 && !(e[11] & 0x10)) {
                img.PatchLe(at + 28, size, 4);
                ++set;
            }
            break;
        }
    }
    return set;
}

std::int64_t BytesUnder(const fs::path& dir) {
    std::int64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) total += static_cast<std::int64_t>(e.file_size());
    return total;
}

// Sizes no volume holds: every deleted entry of a real FAT16 and FAT32 image says
// 0xFFFFFFFF. Each is rated as damaged, and its recovery fails without writing a byte,
// in the Default scan and in the FAT32 DeepScan.
class FatSizeDamage : public ::testing::TestWithParam<const char*> {};

TEST_P(FatSizeDamage, SizesLargerThanTheDataAreaAreDamageAndWriteNothing) {
    FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, GetParam());
    const std::size_t set = SetDeletedSizes(img, 0xFFFFFFFF);
    ASSERT_GE(set, 10u);
    const bool fat32 = img.Fat32();
    for (const bool deep : {false, true}) {
        if (deep && !fat32) continue;
        SCOPED_TRACE(deep ? "DeepScan" : "Default scan");
        Session& s = img.Open();
        s.settings.targetFolder = (fs::path(img.Path()).parent_path() / (deep ? "deep" : "default")).string();
        ASSERT_EQ(deep ? ClusterScan(Ctx(s), kFat32DeepScan) : FatDefaultScan(Ctx(s)), 1);
        std::size_t damaged = 0;
        for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
            FileInfo& f = s.catalogue.At(i);
            f.Selected = f.Size == 0xFFFFFFFF;
            if (!f.Selected) continue;
            ++damaged;
            EXPECT_EQ(f.Condition, 0) << f.Name;
        }
        EXPECT_GE(damaged, deep ? 5u : set);
        s.catalogue.SetSelectedBytes(std::int64_t{0xFFFFFFFF} * static_cast<std::int64_t>(damaged));
        NoPrompts prompts;
        const DataReaders readers = DefaultReaders(); // the recovery keeps a reference
        Recovery run(s, readers, prompts, RecoveryOptions{0});
        run.RecoverChecked();
        EXPECT_EQ(run.Counters().Written, 0);
        EXPECT_EQ(run.Counters().Failed, static_cast<std::int64_t>(damaged));
        EXPECT_EQ(BytesUnder(s.settings.targetFolder), 0);
        const std::string broken = s.Msg(msg::FileRecordBroken, "");
        EXPECT_EQ(static_cast<std::size_t>(
                      std::count_if(img.log.lines.begin(), img.log.lines.end(),
                                    [&](const std::string& line) { return line.rfind(broken, 0) == 0; })),
                  damaged);
        img.log.lines.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Images, FatSizeDamage, ::testing::Values("fat16", "fat32"));

} // namespace
} // namespace dorvane::test
