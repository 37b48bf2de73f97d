// Rating deleted FAT files: claims, their order and owners, and the two passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fat/FatClaims.h"
#include "fat/FatCondition.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatTestImage.h"

#include "support/TestContext.h"

namespace dorvane {
namespace {

// The rule as stated: sort, then the first claim containing the cluster decides.
bool ReferenceOwned(std::vector<FatClaim> claims, std::uint64_t cluster, std::uint32_t owner) {
    std::stable_sort(claims.begin(), claims.end(), [](const FatClaim& a, const FatClaim& b) {
        if (a.created != b.created) return a.created > b.created;
        if (a.hundredths != b.hundredths) return a.hundredths > b.hundredths;
        if (a.start != b.start) return a.start < b.start;
        return a.count > b.count;
    });
    for (const FatClaim& c : claims)
        if (c.start <= cluster && cluster < c.start + c.count) return c.owner == owner;
    return true;
}

TEST(FatClaims, IndexAgreesWithTheFirstMatchRule) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        FatClaims claims;
        std::vector<FatClaim> plain;
        const int n = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            // Few distinct dates and starts, so ties and overlaps are common.
            FatClaim c{2 + rng() % 60, 1 + static_cast<std::uint32_t>(rng() % 12), double(rng() % 4),
                       static_cast<std::uint8_t>(rng() % 3), static_cast<std::uint32_t>(i)};
            claims.Add(c);
            plain.push_back(c);
        }
        claims.Build();
        for (std::uint32_t owner = 0; owner < static_cast<std::uint32_t>(n); ++owner) {
            std::uint64_t expected = 0;
            for (std::uint64_t cl = 0; cl < 80; ++cl) {
                const bool ref = ReferenceOwned(plain, cl, owner);
                ASSERT_EQ(claims.ClusterIsOwnedBy(cl, owner), ref) << "round " << round << " cluster " << cl;
                expected += ref && cl >= plain[owner].start && cl < plain[owner].start + plain[owner].count;
            }
            EXPECT_EQ(claims.OwnedCount(plain[owner].start, plain[owner].count, owner), expected);
        }
    }
}

TEST(FatClaims, PriorityOrder) {
    struct Case {
        const char* what;
        FatClaim a, b; // a must come first
    } const cases[] = {
        {"newer creation", {10, 5, 2.0, 0, 1}, {10, 5, 1.0, 99, 2}},
        {"same time, more hundredths", {10, 5, 1.0, 150, 1}, {10, 5, 1.0, 10, 2}},
        {"then smaller start", {9, 5, 1.0, 0, 1}, {10, 5, 1.0, 0, 2}},
        {"then larger count", {10, 6, 1.0, 0, 1}, {10, 5, 1.0, 0, 2}},
    };
    for (const Case& c : cases) {
        FatClaims claims;
        claims.Add(c.b);
        claims.Add(c.a);
        claims.Build();
        EXPECT_TRUE(claims.ClusterIsOwnedBy(10, 1)) << c.what;
        EXPECT_FALSE(claims.ClusterIsOwnedBy(10, 2)) << c.what;
    }
    FatClaims none;
    none.Build();
    EXPECT_TRUE(none.ClusterIsOwnedBy(123, 7)); // nobody claimed it: it counts for anyone
}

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
    s.settings.cft = true;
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
