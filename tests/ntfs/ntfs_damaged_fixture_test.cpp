// Real NTFS images cut short, with unreadable sectors, or with a deleted file's extension
// record gone: a file is rated "Excellent" or read back as written only when its bytes are
// exactly the original's, and the files that survived the damage still come back whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "base/MessageIds.h"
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

// A session whose only drives are those of image, logging into log.
void OpenImage(Session& s, LogCapture& log, const std::string& image) {
    s.SetView(&log);
    s.driveSources.Devices = false;
    s.driveSources.Images = {image};
    s.EnumerateDrives();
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
    OpenImage(s, log, image);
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
                                           Variant{"ntfs_zero_boot", "ntfs"},
                                           Variant{"ntfs_zero_bitmap", "ntfs"},
                                           Variant{"ntfs_zero_mft0", "ntfs"},
                                           Variant{"ntfs_512_attrdel", "damage/ntfs_512_attrdel"},
                                           Variant{"ntfs_512_attrdel_zeroed", "damage/ntfs_512_attrdel"}),
                         [](const auto& p) { return std::string(p.param.name); });

// What a Default scan of an image lists: path -> condition, the kind the drive list gave
// the volume, and the log.
struct Listing {
    std::map<std::string, int> conditions;
    int fsType = -1;
    std::vector<std::string> log;
};

Listing ScanImage(const std::string& image, const std::vector<ByteRange>& bad = {}) {
    Session s;
    LogCapture log;
    OpenImage(s, log, image);
    Listing out;
    if (s.drives.size() != 1) return out;
    out.fsType = s.drives[0].FsType;
    ScanContext ctx = s.MakeContext(0, s.Reporter());
    if (!bad.empty()) ctx.source = std::make_shared<FailingSource>(ctx.source, bad);
    EXPECT_EQ(NtfsDefaultScan(ctx), 1) << image;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        out.conditions[ManifestPath(s.catalogue.At(i))] = s.catalogue.At(i).Condition;
    out.log = log.lines;
    return out;
}

bool Logged(const Listing& l, int message) {
    const std::string text = Session().Msg(message);
    return std::any_of(l.log.begin(), l.log.end(),
                       [&](const std::string& line) { return line.rfind(text.substr(0, 20), 0) == 0; });
}

// A zeroed boot sector or MFT record 0 costs nothing: the backup boot sector and $MFTMirr
// give the sound image's listing and ratings. A zeroed $Bitmap costs the ratings of files
// whose data lies in clusters, which become "Unknown", never a guess.
TEST(NtfsDamagedSystemFiles, ListTheSoundImagesFilesAndRateOnlyWhatCanBeChecked) {
    TempDir dir;
    const std::string cmd = "'" + FixturePath("damaged.sh").string() + "' '" + dir.path().string() +
                            "' ntfs ntfs_zero_boot ntfs_zero_mft0 ntfs_zero_bitmap > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto image = [&](const std::string& name) { return (dir.path() / (name + ".img")).string(); };
    const Listing sound = ScanImage(image("ntfs"));
    ASSERT_FALSE(sound.conditions.empty());
    std::map<std::string, bool> resident;
    for (const ManifestRow& row : LoadManifest("ntfs"))
        resident[row.path] = row.Has("resident");

    struct Case {
        const char* variant;
        int message;                // the warning that says what was stood in for
        std::vector<ByteRange> bad; // unreadable ranges
    };
    const Case cases[] = {
        {"ntfs_zero_boot", msg::BackupBootSector, {}},
        {"ntfs", msg::BackupBootSector, {{0, 512}}}, // sector 0 unreadable
        {"ntfs_zero_mft0", msg::MftFromMirror, {}},
        {"ntfs_zero_bitmap", msg::NoClusterBitmap, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant + std::string(c.bad.empty() ? "" : ", sector 0 unreadable"));
        const Listing damaged = ScanImage(image(c.variant), c.bad);
        EXPECT_EQ(damaged.fsType, 3); // offered as NTFS, so the Default scan is chosen
        EXPECT_TRUE(Logged(damaged, c.message));
        ASSERT_EQ(damaged.conditions.size(), sound.conditions.size());
        for (const auto& [path, condition] : sound.conditions) {
            ASSERT_EQ(damaged.conditions.count(path), 1u) << path;
            if (c.message != msg::NoClusterBitmap) {
                EXPECT_EQ(damaged.conditions.at(path), condition) << path;
            } else if (resident[path]) {
                EXPECT_EQ(damaged.conditions.at(path), condition) << path; // no cluster to check
            } else {
                EXPECT_EQ(damaged.conditions.at(path), kConditionUnknown) << path;
            }
        }
    }
}

} // namespace
} // namespace dorvane::test
