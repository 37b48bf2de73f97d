// Secure erase over copies of the real fixtures, checked by other tools than ours: The
// Sleuth Kit, PhotoRec, mtools, ntfs-3g, fsck.fat and ntfsfix, and our own three scans
// (tests/erase/verify_erased.py). A volume in the middle of a disk image leaves the bytes
// before and after it as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "erase/FreeSpaceFill.h"
#include "erase/VolumeWriter.h"
#include "fat/FatBoot.h"
#include "ntfs/AllocationBitmap.h"
#include "ntfs/NtfsVolume.h"
#include "ntfs/VolumeBytes.h"
#include "support/CliRun.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

#include "erase/CleanRecorder.h"
#include "erase/FatTables.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::Quote;

// entry 0 makes the script target the whole image; otherwise the target becomes image:N. offset
// and length are in bytes, and a length of 0 means up to the end of the file. An fsType of 3
// selects the NTFS bitmap check, and any other value selects the FAT table check.
struct Volume {
    const char* image;    // fixture name without .img
    const char* manifest; // without .manifest.tsv
    int entry;            // 0: the whole image; else PATH:N
    std::int64_t offset;
    std::int64_t length; // 0: to the end
    std::uint8_t fsType;
};

// mbr_disk appears twice: partition 1 starts at 1 MiB and is 40 MiB long, partition 2 starts at 51
// MiB and is 24 MiB long, each with its own manifest and fsType.
const Volume kVolumes[] = {
    {"fat12", "fat12", 0, 0, 0, 1},
    {"fat16", "fat16", 0, 0, 0, 1},
    {"fat32", "fat32", 0, 0, 0, 2},
    {"oem437", "oem437", 0, 0, 0, 1},
    {"fat16_4k_sector", "fat16_4k_sector", 0, 0, 0, 1},
    {"ntfs", "ntfs", 0, 0, 0, 3},
    {"ntfs_512", "ntfs_512", 0, 0, 0, 3},
    {"ntfs_4k_sector", "ntfs_4k_sector", 0, 0, 0, 3},
    {"mbr_disk", "mbr_disk.p1", 1, 1048576, 41943040, 2},
    {"mbr_disk", "mbr_disk.p2", 2, 53477376, 25165824, 3},
};

struct Case {
    Volume volume;
    bool eraseAll;
};

// Each volume runs once erasing only free space and once erasing everything, which gives 20 cases.
std::vector<Case> Cases() {
    std::vector<Case> out;
    for (const Volume& v : kVolumes)
        for (bool all : {false, true})
            out.push_back({v, all});
    return out;
}

// For example, "mbr_disk.p1" with free mode becomes "mbr_disk_p1_free", because gtest parameter
// names allow only letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::string(info.param.volume.manifest) + (info.param.eraseAll ? "_all" : "_free");
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// Every cluster the volume calls free holds the fill now, the last one too.
void ExpectFreeClustersFilled(const std::string& image, const Volume& v) {
    // A length of 0 is replaced by the image's file size, so whole-image volumes cover the full
    // file.
    const WriterOpen opened = VolumeWriter::Open(image, v.offset, v.length ? v.length : fs::file_size(image));
    ASSERT_TRUE(opened.writer);
    VolumeWriter& w = *opened.writer;
    std::vector<std::uint8_t> cluster;
    std::int64_t checked = 0, wrong = 0, last = -1;
    // A short read fails the check. A cluster holding any byte other than kFreeSpaceFill is
    // counted rather than reported at once, so the failure message gives how many clusters were
    // wrong out of how many were checked.
    auto check = [&](std::int64_t at) {
        ASSERT_EQ(w.Read(cluster.data(), cluster.size(), at).bytes, cluster.size()) << at;
        ++checked;
        if (!std::all_of(cluster.begin(), cluster.end(), [](std::uint8_t b) { return b == kFreeSpaceFill; }))
            ++wrong;
    };
    if (v.fsType == 3) {
        NtfsVolume ntfs(nullptr);
        // The volume is read through the writer from its byte 0, so cluster offsets are relative
        // to the volume start, not the disk image.
        ASSERT_EQ(ntfs.Open(std::make_unique<SourceBytes>(w, 0, w.Length()), true), NtfsOpenResult::Ok);
        std::vector<std::uint8_t> bitmap;
        ASSERT_TRUE(ntfs.LoadVolumeBitmap(bitmap));
        cluster.resize(ntfs.ClusterBytes());
        // A clear bitmap bit marks a free cluster. last ends as the highest free cluster, which
        // the fixture must make the final one.
        for (std::int64_t c = 0; c < ntfs.VolumeClusters(); ++c)
            if (!BitInUse(bitmap, c)) {
                check(c * static_cast<std::int64_t>(ntfs.ClusterBytes()));
                last = c;
            }
        EXPECT_EQ(last, ntfs.VolumeClusters() - 1) << "the fixture should end with a free cluster";
    } else {
        std::string problem;
        const auto layout = ReadFatLayout(w, v.fsType, problem);
        ASSERT_TRUE(layout) << problem;
        FatTables tables(w, *layout);
        cluster.resize(layout->boot.ClusterBytes());
        // FAT data clusters are numbered from 2 through maxCluster, and ClusterOffset turns each
        // one into a byte offset.
        for (std::uint32_t c = 2; c <= layout->maxCluster; ++c)
            if (tables.Free(c)) check(layout->ClusterOffset(c));
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(wrong, 0) << "of " << checked << " free clusters";
}

class EraseFixture : public ::testing::TestWithParam<Case> {};

TEST_P(EraseFixture, NothingDeletedComesBackAndEverythingLiveStays) {
    const Case c = GetParam();
    const Volume& v = c.volume;
    test::TempDir dir;
    const std::string original = test::FixtureImage(std::string(v.image) + ".img", dir.path());
    ASSERT_FALSE(original.empty()) << v.image;
    const std::string image = (dir.path() / "erased.img").string();
    // The erase writes to a copy, and the untouched original is handed to the script as its
    // reference.
    fs::copy_file(original, image);

    test::CleanRecorder report;
    const CleanOutcome outcome = test::RunClean(image, v.fsType, c.eraseAll, report, v.offset, v.length);
    ASSERT_EQ(outcome, CleanOutcome::Done) << report.Errors();

    // The events: percentages that only grow, to 100; no error; code 0 once, last.
    ASSERT_FALSE(report.events.empty());
    EXPECT_EQ(report.events.back().code, CleanCode::Ended);
    EXPECT_EQ(report.Of(CleanCode::Ended).size(), 1u);
    EXPECT_TRUE(report.Of(CleanCode::Error).empty());
    const auto percents = report.Of(CleanCode::Percent);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end(),
                               [](const CleanEvent& a, const CleanEvent& b) { return a.value < b.value; }));
    EXPECT_EQ(percents.back().value, 100);
    // The stage events and the fill check of free clusters only apply when free space alone is
    // erased.
    if (!c.eraseAll) {
        ASSERT_EQ(report.Of(CleanCode::StageTotal).size(), 1u);
        EXPECT_EQ(report.Of(CleanCode::Stage).size(),
                  static_cast<std::size_t>(report.Of(CleanCode::StageTotal)[0].value));
        ExpectFreeClustersFilled(image, v);
    }

    const std::string target = v.entry ? image + ":" + std::to_string(v.entry) : image;
    // The command passes the mode, the original and erased images, the manifest, the CLI, the
    // target, offset and length. Folding stderr into stdout lets the failure message show all of
    // the script's output.
    std::string cmd = "LC_ALL=C.UTF-8 python3 " +
                      Quote((fs::path(DORVANE_FIXTURES) / ".." / "erase" / "verify_erased.py").string()) +
                      " --mode " + (c.eraseAll ? "all" : "free") + " --original " + Quote(original) +
                      " --image " + Quote(image) + " --manifest " +
                      Quote(test::FixturePath(std::string(v.manifest) + ".manifest.tsv").string()) +
                      " --cli " + Quote(DORVANE_CLI) + " --target " + Quote(target) + " --offset " +
                      std::to_string(v.offset) + " --length " + std::to_string(v.length) + " 2>&1";
    const test::CliRun verified = test::Shell(cmd);
    // The script's exit code 0 is the only pass condition taken from the external tools.
    EXPECT_EQ(verified.code, 0) << verified.out;
}

INSTANTIATE_TEST_SUITE_P(Images, EraseFixture, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
} // namespace dorvane
