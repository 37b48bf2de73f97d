// Rating deleted FAT files: the two passes (the claims themselves: engine tests).

#include <gtest/gtest.h>

#include "fat/FatCondition.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"

#include "support/TestContext.h"

namespace dorvane {
namespace {

class SecondPass : public testing::Test {
  protected:
    // A record at the next catalogue position, rated first by hand.
    std::uint32_t Add(std::int64_t start, std::int64_t size, int condition, std::uint32_t walked,
                      double created, const std::string& name = "a.txt") {
        const std::uint32_t pos = static_cast<std::uint32_t>(s.catalogue.Count());
        FileInfo& f = s.catalogue.AddFoundFile(0, 'c');
        f.Location = start;
        f.Size = size;
        f.Name = name;
        f.Condition = static_cast<std::int8_t>(condition);
        s.catalogue.CommitFoundFile();
        if (size > 0) rater.NoteFirstPass(pos, static_cast<std::uint64_t>(start), walked, created, 0);
        return pos;
    }
    Session s;
    test::OwnContext own{s};
    FatConditionRater rater{own.ctx, nullptr, 512};
};

TEST_F(SecondPass, NewerFileKeepsSharedClustersAndOlderKeepsItsOwn) {
    const auto older = Add(100, 10 * 512, 100, 10, 1.0);
    const auto newer = Add(100, 4 * 512, 100, 4, 2.0);
    // Same name and folder as the older one: tied to the record, the claims stay apart.
    const auto same = Add(120, 3 * 512 - 1, 100, 3, 0.5);
    const auto empty = Add(50, 0, 100, 0, 1.0);
    const auto gone = Add(200, 1024, 0, 0, 1.0);
    s.catalogue.At(older).Name = "renamed by the recycle bin.txt";
    rater.SecondConditionPass(0, s.catalogue.Count());
    EXPECT_EQ(s.catalogue.At(older).Condition, 60); // the contested clusters came first; it read on
    EXPECT_EQ(s.catalogue.At(newer).Condition, 100);
    EXPECT_EQ(s.catalogue.At(same).Condition, 100);
    EXPECT_EQ(s.catalogue.At(empty).Condition, 100);
    EXPECT_EQ(s.catalogue.At(gone).Condition, 0);
}

TEST_F(SecondPass, PartialFirstPassStaysPartial) {
    // 3 clusters, the 2nd linked: 1 walked, 33 in both passes.
    const auto f = Add(10, 3 * 512, 33, 1, 1.0);
    rater.SecondConditionPass(0, s.catalogue.Count());
    EXPECT_EQ(s.catalogue.At(f).Condition, 33);
    EXPECT_EQ(rater.Claims().Size(), 1u);
}

TEST_F(SecondPass, StopLeavesFirstPassValues) {
    const auto older = Add(100, 10 * 512, 100, 10, 1.0);
    Add(100, 4 * 512, 100, 4, 2.0);
    s.stopRequest = true;
    rater.SecondConditionPass(0, s.catalogue.Count());
    EXPECT_EQ(s.catalogue.At(older).Condition, 100);
}

// On a real volume: which clusters are still free decides the first pass.
TEST(FatFirstPass, CountsFreeClustersFromTheFirstOne) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat16");
    // "Meeting minutes January.txt": 9000 bytes in clusters 148-152 (2 KiB each).
    img.SetEntry(149, 0xFFFF); // its 2nd cluster now ends a live chain
    img.SetEntry(184, 185);    // CONFIG.SYS's only cluster links on
    Session& s = img.Open();
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);
    int seen = 0;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const FileInfo& f = s.catalogue.At(i);
        if (f.Name != "Meeting minutes January.txt" && f.Name != "_ONFIG.SYS") continue;
        EXPECT_EQ(f.Condition, f.Name == "_ONFIG.SYS" ? 0 : 20) << f.Name;
        ++seen;
    }
    EXPECT_EQ(seen, 2);
}

TEST(FatFirstPass, HeaderCheckRefusesAPictureThatIsNoPicture) {
    test::FatTestImage img;
    LOAD_FAT_FIXTURE_OR_SKIP(img, "fat32");
    Session& s = img.Open();
    s.settings.checkFileHeaders = true;
    ASSERT_EQ(FatDefaultScan(test::Ctx(s)), 1);
    int seen = 0;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const FileInfo& f = s.catalogue.At(i);
        const int expected = f.Name == "_ake.jpg"                                      ? 0 // random bytes
                             : f.Name == "_oliday.jpg" || f.Name == "Ünïcödé Фото.gif" ? 100
                                                                                       : -1;
        if (expected < 0) continue;
        EXPECT_EQ(f.Condition, expected) << f.Name;
        ++seen;
    }
    EXPECT_EQ(seen, 3);
}

} // namespace
} // namespace dorvane
