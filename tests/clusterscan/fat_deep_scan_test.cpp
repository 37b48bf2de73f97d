// FAT32 DeepScan of real volumes formatted over by mkfs.fat (with the same cluster size,
// and with a larger one), then written to: every old file whose entry and bytes survive
// is found under its name, in its folder as far as its folders survive, rated by what
// the image really holds and read back exactly; the new volume's own files are read
// through its table.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/Analysers.h"
#include "base/MessageIds.h"
#include "base/ReadResult.h"
#include "clusterscan/ClusterScan.h"
#include "engine/MemorySink.h"
#include "fat/FatTestImage.h"
#include "support/TestContext.h"
#include "volume/ByteSource.h"

namespace dorvane::test {
namespace {

class CountingReads final : public ByteSource {
  public:
    explicit CountingReads(std::shared_ptr<ByteSource> inner) : inner_(std::move(inner)) {}
    SourceRead Read(void* dest, std::uint64_t count, std::int64_t offset) override {
        bytes += count;
        return inner_->Read(dest, count, offset);
    }
    std::int64_t Length() const override { return inner_->Length(); }
    std::uint32_t SectorSize() const override { return inner_->SectorSize(); }
    std::string Name() const override { return inner_->Name(); }
    std::uint64_t bytes = 0;

  private:
    std::shared_ptr<ByteSource> inner_;
};

std::string Hash(const std::vector<std::uint8_t>& bytes) {
    return Sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::uint32_t FirstOf(const ManifestRow& row) {
    return static_cast<std::uint32_t>(std::stoul(row.Tag("clusters")));
}

// Where the scan should list an old entry, from the manifest's truth of what the format
// and the new files left of each folder: a folder keeps its place while its own first
// cluster ("." and "..") survives; one whose first cluster is gone is known by name when
// the entry naming it survives, else it becomes "Deleted N" under the root.
class OldTree {
  public:
    OldTree(const std::vector<ManifestRow>& rows, const Session& s) : s_(s) {
        for (const ManifestRow& r : rows)
            if (r.Folder()) folders_.emplace(r.path, r);
    }
    // The folder text of a file's entry ("" when the entry itself is gone).
    std::string FolderOf(const std::string& file) const {
        const std::string dir = Dirname(file);
        if (dir.empty()) return "C:\\";
        const ManifestRow& f = folders_.at(dir);
        // An entry in a later cluster of a folder whose first is gone has nothing to tie it.
        if (f.Has("dot-lost")) return "C:\\";
        return Path(dir);
    }

  private:
    std::string Name(const ManifestRow& f) const {
        return f.Has("entry-lost") ? s_.Msg(msg::DeletedFolder, std::to_string(FirstOf(f)))
                                   : Basename(f.path);
    }
    std::string Path(const std::string& dir) const {
        const ManifestRow& f = folders_.at(dir);
        const std::string parent = Dirname(dir);
        if (parent.empty()) return "C:\\" + Name(f) + "\\";
        const ManifestRow& p = folders_.at(parent);
        if (!p.Has("dot-lost")) return Path(parent) + Name(f) + "\\";
        // The parent's own first cluster is gone: so is this folder's entry in it.
        if (p.Has("entry-lost"))
            return "C:\\" + s_.Msg(msg::DeletedFolder, std::to_string(FirstOf(p))) + "\\" + Name(f) + "\\";
        return Path(parent) + Name(f) + "\\";
    }
    const Session& s_;
    std::map<std::string, ManifestRow> folders_;
};

bool IsOld(const ManifestRow& r) {
    return r.state == "former" || (r.state == "deleted" && !r.Has("new"));
}

std::string ListedName(const ManifestRow& r) {
    const std::string name = Basename(r.path);
    return r.Has("lost-first-char") ? "_" + name.substr(1) : name;
}

struct DeepScan {
    DeepScan(const char* name, int tune, std::int64_t cutAt = 0) {
        if (!image.Load(name)) return;
        if (cutAt > 0) image.Truncate(cutAt);
        rows = LoadManifest(name);
        Session& s = image.Open();
        s.settings.deepScanTune = tune;
        s.settings.detectExistingFiles = true;
        int error = 0;
        auto device = DeviceSource::Open(image.Path(), 0, 0, error);
        counted = std::make_shared<CountingReads>(device);
        s.rawReader.Open(counted);
        ScanContext& ctx = Ctx(s);
        result = ClusterScan(ctx, kFat32DeepScan);
        for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
            const FileInfo& f = s.catalogue.At(i);
            listed.emplace(f.FolderText() + f.Name, &f);
        }
    }
    int Recover(const FileInfo& f, std::vector<std::uint8_t>& bytes) {
        MemorySink sink;
        ScanContext ctx = image.S().MakeContext(f.DriveIndex, image.S().Reporter());
        const int r = DefaultReaders().Read(ctx, f, sink, true);
        bytes = sink.Take();
        return r;
    }
    FatTestImage image;
    std::vector<ManifestRow> rows;
    std::shared_ptr<CountingReads> counted;
    int result = 0;
    std::multimap<std::string, const FileInfo*> listed;
};

class FormattedOver : public testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(FormattedOver, EverySurvivingFileIsFoundInItsFolderRatedByItsBytesAndReadBackExactly) {
    const auto [name, tune] = GetParam();
    DeepScan scan(name, tune);
    ASSERT_FALSE(scan.rows.empty()) << "fixture " << name << " missing";
    ASSERT_EQ(scan.result, 1);
    const OldTree tree(scan.rows, scan.image.S());
    int exact = 0;
    int overwritten = 0;
    for (const ManifestRow& row : scan.rows) {
        if (!IsOld(row) || row.Folder() || row.size == 0 || row.Has("entry-lost")) continue;
        SCOPED_TRACE(row.path);
        const std::string where = tree.FolderOf(row.path) + ListedName(row);
        ASSERT_EQ(scan.listed.count(where), 1u) << where;
        const FileInfo& f = *scan.listed.find(where)->second;
        EXPECT_EQ(f.Source, kSourceRawFat);
        EXPECT_EQ(f.Size, row.size);
        EXPECT_FALSE(f.Exists);
        if (row.overwritten != "no") {
            if (row.overwritten == "fully") {
                EXPECT_EQ(f.Condition, 0);
            }
            EXPECT_LT(f.Condition, 100);
            ++overwritten;
            continue;
        }
        EXPECT_EQ(f.Condition, 100);
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(scan.Recover(f, bytes), kReadOk);
        EXPECT_EQ(Hash(bytes), row.sha256);
        ++exact;
    }
    EXPECT_GE(exact, 40);
    EXPECT_GE(overwritten, 1);
    // The new volume's files: its walk lists them in their folders and reads them through
    // its table; none of them is listed twice.
    for (const ManifestRow& row : scan.rows) {
        if (!row.Has("new") || row.state != "live") continue;
        SCOPED_TRACE(row.path);
        std::string where = "C:" + row.path;
        std::replace(where.begin(), where.end(), '/', '\\');
        ASSERT_EQ(scan.listed.count(where), 1u);
        const FileInfo& f = *scan.listed.find(where)->second;
        EXPECT_TRUE(f.Exists);
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(scan.Recover(f, bytes), kReadOk);
        EXPECT_EQ(Hash(bytes), row.sha256);
    }
}

INSTANTIATE_TEST_SUITE_P(Images, FormattedOver,
                         testing::Combine(testing::Values("fat32_reformat_same", "fat32_reformat_resized"),
                                          testing::Values(0, 7)));

// With a tune above 0 only what the new table gives to its files is passed over: the same
// files are found as when every sector is read.
TEST(FormattedOverTuning, TheTablePassesOverWhatTheNewFilesHoldAndNothingElse) {
    DeepScan every("fat32_reformat_resized", 0);
    DeepScan tuned("fat32_reformat_resized", 7);
    ASSERT_FALSE(every.rows.empty());
    std::set<std::string> a;
    std::set<std::string> b;
    for (const auto& [path, f] : every.listed)
        a.insert(path);
    for (const auto& [path, f] : tuned.listed)
        b.insert(path);
    EXPECT_EQ(a, b);
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(every.image.Path()));
    EXPECT_GE(every.counted->bytes, size);
    // NEWFILE.TXT (600,000 bytes) is not read.
    EXPECT_LT(tuned.counted->bytes, every.counted->bytes - 500000);
}

// The old volume of fat32_reformatted had deleted files whose clusters newer files took,
// a fragmented file running on into its neighbour, and two deleted files claiming the same
// clusters; the format left an empty volume. Ratings follow what each file's own clusters
// hold now.
TEST(FormattedOverClaims, FilesThatTookAClusterKeepItAndAnIntactFileIsNeverOverwritten) {
    DeepScan scan("fat32_reformatted", 7);
    ASSERT_FALSE(scan.rows.empty()) << "fixture missing";
    std::map<std::pair<std::string, std::int64_t>, const FileInfo*> byName;
    for (const auto& [path, f] : scan.listed)
        byName[{f->Name, f->Size}] = f;
    int checked = 0;
    for (const ManifestRow& row : scan.rows) {
        if (row.Folder() || row.size == 0 || row.Has("entry-lost") || row.Has("fragmented")) continue;
        SCOPED_TRACE(row.path);
        const auto it = byName.find({ListedName(row), row.size});
        ASSERT_NE(it, byName.end());
        const FileInfo& f = *it->second;
        if (row.overwritten == "fully") {
            EXPECT_EQ(f.Condition, 0);
        } else if (row.overwritten == "partly") {
            EXPECT_GT(f.Condition, 0);
            EXPECT_LT(f.Condition, 100);
        } else {
            EXPECT_EQ(f.Condition, 100) << "the new tables are empty; nobody took its clusters";
            std::vector<std::uint8_t> bytes;
            ASSERT_EQ(scan.Recover(f, bytes), kReadOk);
            EXPECT_EQ(Hash(bytes), row.sha256);
        }
        ++checked;
    }
    EXPECT_GT(checked, 15);
}

// A copy cut inside the data: a file the scan rates "Excellent" comes back whole, from
// the walk of the volume there now (live files too) as from the entries found in blocks.
// someWhole: the cut leaves some listed file whole.
class CutCopy : public testing::TestWithParam<std::tuple<const char*, std::int64_t, bool>> {};

TEST_P(CutCopy, NoFileRatedExcellentFailsAndOnlyDamagedOnesFail) {
    const auto [name, cutAt, someWhole] = GetParam();
    DeepScan scan(name, 0, cutAt);
    ASSERT_FALSE(scan.rows.empty()) << "fixture missing";
    int failed = 0;
    int excellent = 0;
    for (const auto& [path, f] : scan.listed) {
        SCOPED_TRACE(path);
        std::vector<std::uint8_t> bytes;
        const int r = scan.Recover(*f, bytes);
        if (f->Condition == 100) {
            EXPECT_EQ(r, kReadOk);
            ++excellent;
        }
        failed += r != kReadOk;
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(excellent > 0, someWhole);
}

INSTANTIATE_TEST_SUITE_P(FatDeepScan, CutCopy,
                         testing::Values(std::make_tuple("fat32", std::int64_t{569'344}, false),
                                         std::make_tuple("fat32", std::int64_t{854'016}, true),
                                         std::make_tuple("fat32_reformat_same", std::int64_t{1'523'200},
                                                         true)));

} // namespace
} // namespace dorvane::test
