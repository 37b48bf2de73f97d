// Recovery end to end over real images: scan, check the intact deleted files, recover
// them into a folder tree with the real readers, and compare with the manifest.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/Recovery.h"
#include "engine/DataReaders.h"
#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsExtract.h"

#include "support/NoPrompts.h"
#include "support/TestContext.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::ManifestRow;

using test::FileSha256Hex;
using test::NoPrompts;

// A fixture image name, and whether it is scanned as NTFS rather than FAT.
struct Image {
    const char* name;
    bool ntfs;
};

class RecoveryFixture : public ::testing::TestWithParam<Image> {};

TEST_P(RecoveryFixture, IntactDeletedFilesComeBackExactlyInTheirFolders) {
    const Image param = GetParam();
    test::FatTestImage image;
    // A missing fixture fails the test instead of skipping it.
    if (!image.Load(param.name)) GTEST_FAIL() << "fixture " << param.name << " missing";
    Session& s = image.Open();
    // Each default scan returns 1 when it finishes.
    ASSERT_EQ(param.ntfs ? NtfsDefaultScan(test::Ctx(s)) : FatDefaultScan(test::Ctx(s)), 1);

    // Counts how many catalogue entries map to each manifest path. Only paths listed exactly once
    // are kept, so two entries with one name cannot make the match ambiguous.
    std::map<std::string, int> listed;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        ++listed[test::ManifestPath(s.catalogue.At(i))];
    std::map<std::string, std::string> wanted; // manifest path -> sha256
    for (const ManifestRow& row : test::LoadManifest(param.name)) {
        // FAT reads a deleted file's clusters in sequence, so a fragmented one is not whole.
        if (row.state != "deleted" || row.Folder() || row.overwritten != "no" || row.Has("fragmented"))
            continue;
        if (listed[row.path] == 1) wanted[row.path] = row.sha256;
    }
    // At least three intact, unfragmented deleted files per image must be checked.
    ASSERT_GE(wanted.size(), 3u);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        FileInfo& f = s.catalogue.At(i);
        f.Selected = wanted.count(test::ManifestPath(f)) ? 1 : 0;
        if (f.Selected) total += f.Size;
    }
    // The catalogue's selected byte total is set to match the selection flags set above.
    s.catalogue.SetSelectedBytes(total);

    test::TempDir out;
    s.settings.targetFolder = (out.path() / "Recovered").string();
    s.settings.keepFolderStructure = true;
    s.settings.restoreTimestamps = true;
    // One reader per source kind: both FAT kinds share ReadFatFileData.
    DataReaders readers;
    readers.Register(kSourceFat1216, ReadFatFileData);
    readers.Register(kSourceFat32, ReadFatFileData);
    readers.Register(kSourceNtfs, ReadNtfsFileData);
    NoPrompts prompts;
    Recovery run(s, readers, prompts, RecoveryOptions{0});
    // RecoverChecked returns 0 here, and exactly the wanted files must be written.
    EXPECT_EQ(run.RecoverChecked(), 0);
    EXPECT_EQ(run.Counters().Written, static_cast<std::int64_t>(wanted.size()));

    for (const auto& [path, sha] : wanted) {
        // The leading '/' is dropped because appending an absolute path to a std::filesystem::path
        // replaces it instead of joining.
        const fs::path file = fs::path(s.settings.targetFolder) / path.substr(1);
        EXPECT_EQ(FileSha256Hex(file), sha) << path;
        EXPECT_TRUE(image.log.lines.end() != std::find(image.log.lines.begin(), image.log.lines.end(),
                                                       "Restored successfully: " + file.string()))
            << path;
    }
    // Counting every regular file under the output proves nothing beyond the wanted files was
    // written.
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, wanted.size());
}

// Each image becomes a test named after it, covering FAT sector sizes from 512 bytes to 4K and
// three NTFS images.
INSTANTIATE_TEST_SUITE_P(Images, RecoveryFixture,
                         ::testing::Values(Image{"fat12", false}, Image{"fat16", false},
                                           Image{"fat32", false}, Image{"fat16_1k_sector", false},
                                           Image{"fat12_2k_sector", false}, Image{"fat16_4k_sector", false},
                                           Image{"fat32_4k_sector", false}, Image{"ntfs", true},
                                           Image{"ntfs_512", true}, Image{"ntfs_128k", true}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace dorvane
