// Recycle bins of every Windows on real images, emptied: each deleted file is listed and
// recovered under the name and folder the bin's index gives back, byte for byte; a
// damaged index leaves the generated name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>

#include "app/Recovery.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"
#include "ntfs/NtfsDefaultScan.h"

#include "support/NoPrompts.h"
#include "support/TestContext.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::ManifestRow;

using test::FileSha256Hex;
using test::NoPrompts;

// Where the file lies on the disk as the scan lists it: a short-name-only FAT entry
// lost its first character to the deletion mark.
std::string OnDisk(const ManifestRow& row) {
    std::string p = row.path;
    if (row.Has("lost-first-char")) p[p.rfind('/') + 1] = '_';
    return p;
}

std::string Listed(const ManifestRow& row) {
    std::string orig = row.Tag("orig");
    if (orig.empty()) return OnDisk(row);
    orig = orig.substr(2);
    std::replace(orig.begin(), orig.end(), '\\', '/');
    return orig;
}

struct Image {
    const char* name;
    bool ntfs;
};

class RecycleBinImage : public ::testing::TestWithParam<Image> {};

TEST_P(RecycleBinImage, DeletedFilesComeBackUnderTheirOriginalNamesAndFolders) {
    const Image param = GetParam();
    test::FatTestImage image;
    if (!image.Load(param.name)) GTEST_FAIL() << "fixture " << param.name << " missing";
    Session& s = image.Open();
    ASSERT_EQ(param.ntfs ? NtfsDefaultScan(test::Ctx(s)) : FatDefaultScan(test::Ctx(s)), 1);

    std::map<std::string, FileInfo*> found;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        FileInfo& f = s.catalogue.At(i);
        EXPECT_TRUE(found.emplace(test::ManifestPath(f), &f).second)
            << "listed twice: " << test::ManifestPath(f);
    }
    std::map<std::string, std::string> wanted; // listed path -> sha256
    int restored = 0;
    for (const ManifestRow& row : test::LoadManifest(param.name)) {
        if (row.state != "deleted" || row.Folder()) continue;
        const std::string path = Listed(row);
        SCOPED_TRACE(row.path + " listed as " + path);
        const auto it = found.find(path);
        ASSERT_NE(it, found.end());
        FileInfo& f = *it->second;
        EXPECT_EQ(f.Size, row.size);
        EXPECT_EQ(f.Condition, 100);
        if (row.Has("recycler")) {
            ASSERT_TRUE(f.DiskPath);
            std::string disk = f.DiskPath->substr(2);
            std::replace(disk.begin(), disk.end(), '\\', '/');
            EXPECT_EQ(disk, OnDisk(row));
            ++restored;
        } else {
            EXPECT_FALSE(f.DiskPath);
        }
        wanted[path] = row.sha256;
        f.Selected = 1;
    }
    EXPECT_EQ(s.catalogue.Count(), wanted.size()); // nothing more, nothing under two names
    EXPECT_GE(restored, 5);                        // every item with a sound index

    std::int64_t total = 0;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        total += s.catalogue.At(i).Selected ? s.catalogue.At(i).Size : 0;
    s.catalogue.SetSelectedBytes(total);
    test::TempDir out;
    s.settings.targetFolder = (out.path() / "Recovered").string();
    s.settings.keepFolderStructure = true;
    NoPrompts prompts;
    Recovery run(s, s.readers, prompts, RecoveryOptions{0});
    EXPECT_EQ(run.RecoverChecked(), 0);
    EXPECT_EQ(run.Counters().Written, static_cast<std::int64_t>(wanted.size()));
    for (const auto& [path, sha] : wanted)
        EXPECT_EQ(FileSha256Hex(fs::path(s.settings.targetFolder) / fs::u8path(path.substr(1))), sha) << path;
}

INSTANTIATE_TEST_SUITE_P(Images, RecycleBinImage,
                         ::testing::Values(Image{"fat32_bins", false}, Image{"ntfs_bins", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The damaged indexes of the bins: version 3, and a path length past the file's end.
TEST(RecycleBinDamage, DamagedIndexesKeepTheGeneratedNames) {
    for (const Image param : {Image{"fat32_bins", false}, Image{"ntfs_bins", true}}) {
        test::FatTestImage image;
        if (!image.Load(param.name)) GTEST_FAIL() << "fixture " << param.name << " missing";
        Session& s = image.Open();
        ASSERT_EQ(param.ntfs ? NtfsDefaultScan(test::Ctx(s)) : FatDefaultScan(test::Ctx(s)), 1);
        int kept = 0;
        for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
            const FileInfo& f = s.catalogue.At(i);
            if (f.Name.find("BAD00") == std::string::npos) continue;
            std::string folder = f.FolderText();
            std::transform(folder.begin(), folder.end(), folder.begin(), ::toupper);
            EXPECT_EQ(folder.substr(2), "\\$RECYCLE.BIN\\S-1-5-21-7-8-9-1001\\") << f.Name;
            EXPECT_FALSE(f.DiskPath);
            ++kept;
        }
        EXPECT_EQ(kept, 4) << param.name; // two items and their two indexes
    }
}

} // namespace
} // namespace dorvane
