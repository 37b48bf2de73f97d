// The NTFS Default scan and the NTFS reader on real images made by mkntfs and ntfs-3g:
// what the manifest says a perfect recovery gives back.

#include <gtest/gtest.h>

#include <map>

#include "core/MemorySink.h"
#include "core/ReadResult.h"
#include "fat/FatTestImage.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsExtract.h"

namespace dorvane::test {
namespace {

#define LOAD_NTFS_FIXTURE_OR_SKIP(image, name)                                                               \
    if (!(image).Load(name)) GTEST_SKIP() << "fixture " << (name) << " not built yet"

std::string Sha(const std::vector<std::uint8_t>& bytes) {
    return Sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Found files by manifest path.
std::map<std::string, const FileInfo*> Found(Session& s) {
    std::map<std::string, const FileInfo*> out;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        out[ManifestPath(s.catalogue.At(i))] = &s.catalogue.At(i);
    return out;
}

int Read(Session& s, const FileInfo& f, std::vector<std::uint8_t>& bytes) {
    MemorySink sink;
    const int r = ReadNtfsFileData(s, f, sink, true);
    bytes = sink.Take();
    return r;
}

class NtfsFixtureScan : public ::testing::TestWithParam<const char*> {};

TEST_P(NtfsFixtureScan, ListsEveryDeletedFileAndRecoversTheIntactOnesExactly) {
    FatTestImage image;
    LOAD_NTFS_FIXTURE_OR_SKIP(image, GetParam());
    Session& s = image.Open();
    ASSERT_EQ(s.drives.size(), 1u);
    ASSERT_EQ(NtfsDefaultScan(s, nullptr), 1);
    const auto found = Found(s);
    int checked = 0;
    for (const ManifestRow& row : LoadManifest(GetParam())) {
        if (row.state != "deleted" || row.Folder() || row.size == 0) continue;
        SCOPED_TRACE(row.path);
        auto it = found.find(row.path);
        ASSERT_NE(it, found.end()) << "not listed";
        const FileInfo& f = *it->second;
        EXPECT_EQ(f.Size, row.size);
        EXPECT_EQ(f.Source, kSourceNtfs);
        EXPECT_EQ(std::to_string(f.RecordId), row.Tag("mft"));
        if (row.overwritten == "no") {
            EXPECT_EQ(f.Condition, 100);
            std::vector<std::uint8_t> bytes;
            ASSERT_EQ(Read(s, f, bytes), kReadOk);
            EXPECT_EQ(Sha(bytes), row.sha256);
            ++checked;
        } else {
            EXPECT_LT(f.Condition, 100);
            EXPECT_GE(f.Condition, 0);
        }
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, NtfsFixtureScan,
                         ::testing::Values("ntfs", "ntfs_default", "ntfs_512", "ntfs_4k_sector"));

} // namespace
} // namespace dorvane::test
