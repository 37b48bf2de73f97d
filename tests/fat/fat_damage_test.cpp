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

#include "base/MessageIds.h"
#include "base/ReadResult.h"
#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"
#include "volume/ByteSource.h"

#include "support/CountingSink.h"
#include "support/DamageTable.h"
#include "support/FailingSource.h"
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

    FatDefaultScan(ctx);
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

// Sizes no volume holds: the entry's size set to 0xFFFFFFFF on a floppy, once with the
// chain zeroed as deletion leaves it and once with a chain looping between two clusters.
TEST(FatDamage, SizesPastTheVolumeAreDamageAndReadNoFurther) {
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping chain" : "zeroed chain");
        FatTestImage img;
        LOAD_FAT_FIXTURE_OR_SKIP(img, "fat16");
        // /DELETED.TXT, a short name only, in the fixed root folder.
        const FatBootSector boot = img.Boot();
        const std::int64_t root = boot.RootRegionOffset();
        const auto dir = img.Read(root, static_cast<std::size_t>(boot.RootRegionBytes()));
        const std::string wanted = "\xE5"
                                   "ELETED TXT";
        std::int64_t entry = -1;
        for (std::size_t at = 0; at + 32 <= dir.size(); at += 32)
            if (std::memcmp(dir.data() + at, wanted.data(), wanted.size()) == 0)
                entry = root + static_cast<std::int64_t>(at);
        ASSERT_GE(entry, 0);
        const auto e = img.Read(entry, 32);
        const std::uint32_t first = e[26] | (e[27] << 8);
        img.PatchLe(entry + 28, 0xFFFFFFFF, 4);
        if (loop) {
            img.SetEntry(first, first + 1);
            img.SetEntry(first + 1, first);
        }
        Session& s = img.Open();
        ASSERT_EQ(FatDefaultScan(Ctx(s)), 1);
        const FileInfo* found = nullptr;
        for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
            if (s.catalogue.At(i).Name == "_ELETED.TXT") found = &s.catalogue.At(i);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Size, std::int64_t{0xFFFFFFFF});
        EXPECT_LT(found->Condition, 100);
        CountingSink sink;
        EXPECT_EQ(ReadFatFileData(Ctx(s), *found, sink, true), kReadVolumeError);
        const std::int64_t dataBytes =
            Ctx(s).source->Length() - boot.FirstDataSector(false) * boot.BytesPerSector;
        EXPECT_GT(sink.Written(), 0);
        EXPECT_LE(sink.Written(), dataBytes);
    }
}

} // namespace
} // namespace dorvane::test
