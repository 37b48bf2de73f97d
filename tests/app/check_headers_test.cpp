// The header check ("--check-headers") on real images of both file systems: a deleted
// file under a picture name whose bytes are neither a picture nor text drops from
// "Excellent" to "Overwritten"; a real picture keeps its rating. The check is the one
// every session installs: the preview detectors' recognise operation.

#include <gtest/gtest.h>

#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"
#include "ntfs/NtfsDefaultScan.h"

#include "support/TestContext.h"

namespace dorvane::test {
namespace {

// Renames every entry spelling name (8-bit or UTF-16) by replacing its last three characters.
void RenameExtension(FatTestImage& img, const std::string& name, bool utf16, const std::string& ext) {
    std::string pattern;
    for (char c : name) {
        pattern += c;
        if (utf16) pattern += '\0';
    }
    const auto bytes = img.Read(0, static_cast<std::size_t>(std::filesystem::file_size(img.Path())));
    const std::string all(bytes.begin(), bytes.end());
    int renamed = 0;
    for (std::size_t at = all.find(pattern); at != std::string::npos; at = all.find(pattern, at + 1)) {
        const std::size_t step = utf16 ? 2 : 1;
        const std::size_t extAt = at + pattern.size() - 3 * step;
        std::vector<std::uint8_t> patch;
        for (char c : ext) {
            patch.push_back(static_cast<std::uint8_t>(c));
            if (utf16) patch.push_back(0);
        }
        img.Patch(static_cast<std::int64_t>(extAt), patch);
        ++renamed;
    }
    ASSERT_GT(renamed, 0) << name;
}

struct Case {
    const char* image;
    bool ntfs;
    const char* pattern; // the name as stored, renamed by its last three characters; null: no rename
    bool utf16;
    const char* renamed; // as listed after the rename
    const char* picture; // a deleted real picture
};

class CheckHeaders : public ::testing::TestWithParam<Case> {};

TEST_P(CheckHeaders, RenamedNonPictureIsOverwrittenOnlyWithTheCheck) {
    const Case c = GetParam();
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check ? "checked" : "not checked");
        FatTestImage img;
        LOAD_FAT_FIXTURE_OR_SKIP(img, c.image);
        // A deleted file whose first bytes are neither a picture nor text, still whole.
        if (c.pattern) RenameExtension(img, c.pattern, c.utf16, "JPG");
        Session& s = img.Open();
        s.settings.checkFileHeaders = check;
        ASSERT_EQ(c.ntfs ? NtfsDefaultScan(Ctx(s)) : FatDefaultScan(Ctx(s)), 1);
        int seen = 0;
        for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
            const FileInfo& f = s.catalogue.At(i);
            if (f.Name == c.renamed) {
                EXPECT_EQ(f.Condition, check ? 0 : 100);
                ++seen;
            }
            if (f.Name == c.picture) {
                EXPECT_EQ(f.Condition, 100);
                ++seen;
            }
        }
        EXPECT_EQ(seen, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Images, CheckHeaders,
                         ::testing::Values(Case{"ntfs", true, "deleted compressed.txt", true,
                                                "deleted compressed.JPG", "Ünïcödé Фото.gif"},
                                           Case{"fat32", false, nullptr, false, "_ake.jpg",
                                                "Ünïcödé Фото.gif"}),
                         [](const auto& p) { return std::string(p.param.image); });

} // namespace
} // namespace dorvane::test

namespace dorvane::test {
namespace {

// A deleted camera JPEG whose first sector now holds other bytes: with the check it is
// rated Overwritten; without it, the free chain alone says Excellent.
TEST(CheckHeaders, DeletedJpegWhoseStartWasOverwritten) {
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check ? "checked" : "not checked");
        FatTestImage img;
        LOAD_FAT_FIXTURE_OR_SKIP(img, "fat32");
        const auto bytes = img.Read(0, static_cast<std::size_t>(std::filesystem::file_size(img.Path())));
        const std::string all(bytes.begin(), bytes.end());
        // Every JPEG that starts on a sector (the photo and its live copies) loses its
        // first sector to bytes that are neither a picture nor text.
        std::vector<std::uint8_t> garbage(512);
        for (std::size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<std::uint8_t>(i % 7);
        int patched = 0;
        for (std::size_t at = all.find("\xFF\xD8\xFF\xE0"); at != std::string::npos;
             at = all.find("\xFF\xD8\xFF\xE0", at + 1)) {
            if (at % 512 != 0) continue;
            img.Patch(static_cast<std::int64_t>(at), garbage);
            ++patched;
        }
        ASSERT_GT(patched, 0);
        Session& s = img.Open();
        s.settings.checkFileHeaders = check;
        ASSERT_EQ(FatDefaultScan(Ctx(s)), 1);
        int seen = 0;
        for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
            const FileInfo& f = s.catalogue.At(i);
            if (f.Name != "_oliday.jpg") continue;
            EXPECT_EQ(f.Condition, check ? 0 : 100);
            ++seen;
        }
        EXPECT_EQ(seen, 1);
    }
}

} // namespace
} // namespace dorvane::test
