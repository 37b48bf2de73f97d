// The FAT Default scan over real images, checked against their manifests.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"

#include "support/TestContext.h"

namespace dorvane {
namespace {

using test::ExpectedPath;
using test::FatTestImage;
using test::FindRecord;
using test::ManifestRow;

// Counts the clusters in a comma-separated list whose items are single cluster numbers or
// inclusive "low-high" ranges. For example, "148-152,160" gives 5 + 1 = 6, and an empty string
// gives 0.
std::uint64_t ClusterCount(const std::string& ranges) {
    std::uint64_t n = 0;
    std::stringstream ss(ranges);
    std::string r;
    while (std::getline(ss, r, ',')) {
        const std::size_t dash = r.find('-');
        // A range counts both ends: "160-175" is 175 - 160 + 1 = 16 clusters.
        n += dash == std::string::npos ? 1
                                       : std::stoull(r.substr(dash + 1)) - std::stoull(r.substr(0, dash)) + 1;
    }
    return n;
}

// Runs over all five images named at the bottom of the file, "demo" among them. The scenario suite
// below leaves "demo" out.
class FatFixtureScan : public testing::TestWithParam<const char*> {};
// The images made with the common scenario (overlapping pair, empty files, ...).
class FatScenarioScan : public testing::TestWithParam<const char*> {};

// For each deleted, non-empty file in the manifest, the catalogue must hold a record at the
// expected path with the right size and marked as not existing. Intact files must also be rated
// 100 and read back with the manifest's SHA-256.
TEST_P(FatFixtureScan, ListsEveryDeletedFileAndRecoversTheIntactOnes) {
    FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, GetParam());
    const std::vector<ManifestRow> manifest = test::LoadManifest(GetParam());
    Session& s = img.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);

    std::set<std::string> expected;
    for (const ManifestRow& row : manifest) {
        // Zero-size files are skipped because the Default scan lists them only when
        // detectZeroSizedFiles is set, as the scenario test further down shows.
        if (row.state != "deleted" || row.Folder() || row.size == 0) continue;
        const std::string path = ExpectedPath(row, manifest);
        expected.insert(path);
        SCOPED_TRACE(row.path + " listed as " + path);
        const FileInfo* f = FindRecord(s, path);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Size, row.size);
        EXPECT_FALSE(f->Exists);
        // An overwritten file only has to be rated below 100. Its bytes are not read, since they
        // need not match the manifest.
        if (row.overwritten != "no") {
            EXPECT_LT(f->Condition, 100);
            continue;
        }
        // The rating of the file tagged overlap-newer is not checked here, but its bytes still
        // have to match.
        if (!row.Has("overlap-newer")) {
            EXPECT_EQ(f->Condition, 100);
        }
        test::VectorSink sink;
        EXPECT_EQ(ReadFatFileData(test::Ctx(s), *f, sink, true), 0);
        EXPECT_EQ(test::Sha256Hex(sink.bytes), row.sha256);
    }
    // Nothing else: live files stay out, and nothing is made up.
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        EXPECT_TRUE(expected.count(test::ManifestPath(s.catalogue.At(i))))
            << test::ManifestPath(s.catalogue.At(i));
    // The loop above catches extra paths. Comparing the count with the set size also catches two
    // records listed under one path, because the set keeps each path once.
    EXPECT_EQ(s.catalogue.Count(), expected.size());
}

// If several rows carry a tag, the last one found is used.
TEST_P(FatScenarioScan, OverlappingDeletedFilesShareByCreationTime) {
    FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, GetParam());
    const std::vector<ManifestRow> manifest = test::LoadManifest(GetParam());
    const ManifestRow* older = nullptr;
    const ManifestRow* newer = nullptr;
    for (const ManifestRow& r : manifest) {
        if (r.Has("overlap-older")) older = &r;
        if (r.Has("overlap-newer")) newer = &r;
    }
    ASSERT_TRUE(older && newer);
    Session& s = img.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);
    const FileInfo* o = FindRecord(s, ExpectedPath(*older, manifest));
    const FileInfo* n = FindRecord(s, ExpectedPath(*newer, manifest));
    ASSERT_TRUE(o && n);
    // Both start at the same cluster; the newer one owns the shared clusters.
    const std::uint64_t own = ClusterCount(older->Tag("clusters"));
    const std::uint64_t shared = ClusterCount(newer->Tag("clusters"));
    EXPECT_EQ(n->Condition, 100);
    EXPECT_EQ(o->Condition, static_cast<int>((own - shared) * 100 / own));
}

// Runs the scan twice on one session: first with the default settings, then with zero-sized
// detection switched on.
TEST_P(FatScenarioScan, ZeroSizedFilesOnlyWhenAskedForAndAlwaysForErasing) {
    FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, GetParam());
    std::set<std::string> zero;
    const std::vector<ManifestRow> manifest = test::LoadManifest(GetParam());
    for (const ManifestRow& r : manifest)
        if (r.state == "deleted" && !r.Folder() && r.size == 0) zero.insert(ExpectedPath(r, manifest));
    ASSERT_FALSE(zero.empty());

    Session& s = img.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);
    for (const std::string& p : zero)
        EXPECT_EQ(FindRecord(s, p), nullptr) << p;

    // Without clearing, the second scan's records would sit beside the first scan's, and
    // FindRecord could hit a stale one.
    s.catalogue.ClearCatalogue();
    s.settings.detectZeroSizedFiles = true;
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);
    for (const std::string& p : zero) {
        const FileInfo* f = FindRecord(s, p);
        ASSERT_NE(f, nullptr) << p;
        EXPECT_EQ(f->Condition, 100);
    }

    // The erase list has every deleted entry, empty or not, under its name on disk.
    std::set<std::string> deleted, inDeletedFolder;
    // Unlike the lists above, this one keeps zero-size files and files inside deleted folders,
    // because the erase list takes every deleted entry.
    for (const ManifestRow& r : manifest) {
        if (r.state != "deleted" || r.Folder()) continue;
        deleted.insert(ExpectedPath(r, manifest, false));
        if (r.Has("in-deleted-folder")) inDeletedFolder.insert(ExpectedPath(r, manifest, false));
    }
    std::vector<FileInfo> erase;
    // The returned count must equal the number of entries appended to the vector.
    const std::size_t count = ListFatDeletedEntries(test::Ctx(s), erase);
    EXPECT_EQ(count, erase.size());
    std::set<std::string> listed;
    for (const FileInfo& f : erase) {
        const std::string path = test::ManifestPath(f);
        listed.insert(path);
        EXPECT_EQ(f.Condition, 0);
        // Location is the volume offset of the file's first entry.
        const std::int64_t at = f.AuxCluster ? img.ClusterOffset(static_cast<std::uint32_t>(f.AuxCluster))
                                             : img.Boot().RootRegionOffset();
        EXPECT_EQ(f.Location, at + f.AuxOffset) << path;
        const std::vector<std::uint8_t> entry = img.Read(f.Location, 32);
        ASSERT_EQ(entry.size(), 32u);
        // The first entry is either a deleted short entry (first byte 0xE5) or a long-name slot
        // (attribute 0x0F). Entries inside a deleted folder may carry neither mark, so they pass
        // by path.
        EXPECT_TRUE(entry[0] == 0xE5 || entry[11] == 0x0F || inDeletedFolder.count(path)) << path;
    }
    EXPECT_EQ(listed, deleted);
}

INSTANTIATE_TEST_SUITE_P(Images, FatFixtureScan,
                         testing::Values("demo", "fat12", "fat16", "fat32", "fat32_4k"));
INSTANTIATE_TEST_SUITE_P(Images, FatScenarioScan, testing::Values("fat12", "fat16", "fat32", "fat32_4k"));

// In the fat16_fatdiff image the two FAT copies disagree, and copy 2 is expected to win both for
// the rating and for following a live chain.
TEST(FatTwoCopies, TheSecondCopyDecidesWhereTheyDiffer) {
    FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat16_fatdiff");
    const std::vector<ManifestRow> manifest = test::LoadManifest("fat16_fatdiff");
    Session& s = img.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);

    // /DELETED.TXT: free in copy 1, taken in copy 2, so it is rated as taken; its bytes
    // still come back, read in sequence from its first cluster.
    const ManifestRow* deleted = nullptr;
    const ManifestRow* live = nullptr;
    for (const ManifestRow& r : manifest) {
        if (r.path == "/DELETED.TXT") deleted = &r;
        if (r.path == "/Documents/Quarterly budget overview 2023.txt") live = &r;
    }
    ASSERT_TRUE(deleted && live);
    const FileInfo* f = FindRecord(s, "/_ELETED.TXT");
    ASSERT_NE(f, nullptr);
    // The rating is 0 because copy 2 marks the cluster as taken. The read below still matches,
    // because the bytes are read in sequence.
    EXPECT_EQ(f->Condition, 0);
    test::VectorSink sink;
    EXPECT_EQ(ReadFatFileData(test::Ctx(s), *f, sink, true), 0);
    EXPECT_EQ(test::Sha256Hex(sink.bytes), deleted->sha256);

    // A live file whose chain copy 2 diverts at its second cluster: the reader follows
    // copy 2. Its first cluster is the one copy 1 links to that second cluster.
    const std::string& note = live->note;
    // The numbers 21 and 12 are the lengths of the marker texts "fat2-differs:cluster=" and
    // "fat2-sha256=". The hash that follows is 64 hex characters.
    const std::uint32_t second =
        static_cast<std::uint32_t>(std::stoul(note.substr(note.find("fat2-differs:cluster=") + 21)));
    const std::string fat2 = note.substr(note.find("fat2-sha256=") + 12, 64);
    const FatBootSector boot = img.Boot();
    // Only copy 1 is read. On FAT16 each entry is 16 bits, so cluster c sits at byte 2 * c.
    const std::vector<std::uint8_t> table =
        img.Read(boot.FatOffset(0), static_cast<std::size_t>(boot.FatBytes()));
    const ByteReader t(table.data(), table.size());
    FileInfo rec;
    rec.Source = 1;
    rec.Size = live->size;
    // Searches copy 1 for the cluster whose entry points at the diverted second cluster, which
    // makes it the live file's first cluster. Entries 0 and 1 are reserved, and if several
    // clusters match, the last one is kept.
    for (std::uint32_t c = 2; c < table.size() / 2; ++c)
        if (t.u16(2 * c) == second) rec.Location = c;
    ASSERT_NE(rec.Location, 0);
    test::VectorSink viaSecond;
    EXPECT_EQ(ReadFatFileData(test::Ctx(s), rec, viaSecond, false), 0);
    EXPECT_EQ(test::Sha256Hex(viaSecond.bytes), fat2);

    // With the copies equal the same file is intact.
    FatTestImage same;
    // This check may skip the test after the checks above have already run, if the plain fat16
    // image is not available.
    LOAD_FAT_FIXTURE_OR_SKIP(same, "fat16");
    Session& s2 = same.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s2)), 1);
    const FileInfo* g = FindRecord(s2, "/_ELETED.TXT");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Condition, 100);
}

} // namespace
} // namespace dorvane
