// Real NTFS images cut short, with unreadable sectors, or with a deleted file's extension
// record gone: a file is rated "Excellent" or read back as written only when its bytes are
// exactly the original's, and the files that survived the damage still come back whole.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "base/ReadResult.h"
#include "fat/FatTestImage.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsExtract.h"

#include "support/DamageTable.h"
#include "support/FailingSource.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane::test {
namespace {

struct Variant {
    const char* name;
    const char* manifest; // of the image it was made from
};

struct FileFate {
    bool exact = false;       // its bytes survive the damage and no newer file overwrote them
    bool overwritten = false; // a newer file took some of its clusters (that is no damage)
};

// damage/VARIANT.files.tsv, the deleted files with data.
std::map<std::string, FileFate> Fates(const std::string& variant) {
    std::map<std::string, FileFate> out;
    for (const auto& [path, r] : LoadDamageTable(variant))
        if (r.state == "deleted" && r.content != "none") out[path] = {r.exact, r.overwritten != "no"};
    return out;
}

class NtfsDamagedFixture : public ::testing::TestWithParam<Variant> {};

TEST_P(NtfsDamagedFixture, OnlyExactFilesAreExcellentOrReadBackAndSurvivorsStayWhole) {
    const Variant v = GetParam();
    TempDir dir;
    const std::string script = FixturePath("damaged.sh").string();
    const std::string cmd = "'" + script + "' '" + dir.path().string() + "' " + v.name + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "cannot make " << v.name;
    const std::string image = (dir.path() / (std::string(v.name) + ".img")).string();

    std::map<std::string, std::string> sha;
    for (const ManifestRow& row : LoadManifest(v.manifest))
        sha[row.path] = row.sha256;
    const std::map<std::string, FileFate> fates = Fates(v.name);
    ASSERT_FALSE(fates.empty());

    Session s;
    LogCapture log;
    s.SetView(&log);
    s.driveSources.Devices = false;
    s.driveSources.Images = {image};
    s.EnumerateDrives();
    ASSERT_FALSE(s.drives.empty());
    ScanContext ctx = s.MakeContext(0, s.Reporter());
    // Unreadable sectors fail below the engine, as on a real disk.
    const std::string ranges = (dir.path() / (std::string(v.name) + ".ranges")).string();
    std::shared_ptr<FailingSource> failing;
    if (std::filesystem::exists(ranges)) {
        failing = std::make_shared<FailingSource>(ctx.source, LoadRanges(ranges));
        ctx.source = failing;
    }
    ASSERT_EQ(NtfsDefaultScan(ctx), 1);

    std::map<std::string, int> readBack; // path -> result of a file read back exactly
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const FileInfo& f = s.catalogue.At(i);
        const std::string path = ManifestPath(f);
        VectorSink sink(64 << 20);
        const int result = ReadNtfsFileData(ctx, f, sink, true);
        const bool same = sha.count(path) && Sha256Hex(sink.bytes) == sha[path];
        const auto it = fates.find(path);
        const bool isExact = it != fates.end() && it->second.exact;
        // Which of two deleted files created in the same second keeps a cluster is the
        // claims' business, not damage's: overwritten files are left to their tests.
        if (it != fates.end() && it->second.overwritten) continue;
        if (f.Condition == 100) {
            EXPECT_TRUE(isExact && same) << path << " rated Excellent";
        }
        if (result == kReadOk) {
            EXPECT_TRUE(same) << path << " read back as written but its bytes differ";
        }
        if (result == kReadOk && same) readBack[path] = result;
    }
    for (const auto& [path, fate] : fates) {
        if (fate.exact) {
            EXPECT_EQ(readBack.count(path), 1u) << path << " survived the damage but did not come back";
        }
    }
    if (failing) {
        EXPECT_GT(failing->failed, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, NtfsDamagedFixture,
                         ::testing::Values(Variant{"ntfs_cut_60", "ntfs"}, Variant{"ntfs_cut_3m", "ntfs"},
                                           Variant{"ntfs_cut_mft", "ntfs"}, Variant{"ntfs_bad", "ntfs"},
                                           Variant{"ntfs_512_attrdel", "damage/ntfs_512_attrdel"},
                                           Variant{"ntfs_512_attrdel_zeroed", "damage/ntfs_512_attrdel"}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace dorvane::test
