// The claims of deleted files on free clusters, shared by the FAT and NTFS ratings: the
// owner sweep against the plain first-match rule, the priority order, and runs at the
// edges of the 64-bit range.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/ClusterClaims.h"

namespace dorvane {
namespace {

// The rule as stated: order the claims, then the first claim containing the cluster decides.
bool ReferenceOwned(std::vector<ClusterClaim> claims, std::int64_t cluster, std::uint32_t owner) {
    std::stable_sort(claims.begin(), claims.end(), [](const ClusterClaim& a, const ClusterClaim& b) {
        if (a.Created != b.Created) return a.Created > b.Created;
        if (a.Hundredths != b.Hundredths) return a.Hundredths > b.Hundredths;
        if (a.Start != b.Start) return a.Start < b.Start;
        return a.Count > b.Count;
    });
    for (const ClusterClaim& c : claims)
        if (c.Start <= cluster && cluster < c.Start + c.Count) return c.Owner == owner;
    return true;
}

TEST(ClusterClaims, SweepAgreesWithTheFirstMatchRule) {
    std::mt19937 rng(7);
    for (int round = 0; round < 30; ++round) {
        ClusterClaims claims;
        std::vector<ClusterClaim> plain;
        const int n = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            // Few distinct dates and starts, so ties and overlaps are common; some owners
            // claim more than one run, as fragmented NTFS files do.
            const ClusterClaim c{static_cast<std::int64_t>(2 + rng() % 60),
                                 1 + static_cast<std::uint32_t>(rng() % 12), double(rng() % 4),
                                 static_cast<std::uint8_t>(rng() % 3),
                                 static_cast<std::uint32_t>(rng() % 25)};
            claims.Add(c.Start, c.Count, c.Owner, c.Created, c.Hundredths);
            plain.push_back(c);
        }
        claims.Sort();
        for (std::uint32_t owner = 0; owner < 25; ++owner) {
            std::int64_t expected = 0;
            for (std::int64_t cl = 0; cl < 80; ++cl) {
                const bool ref = ReferenceOwned(plain, cl, owner);
                ASSERT_EQ(claims.ClaimOwner(owner, cl), ref) << "round " << round << " cluster " << cl;
                expected += ref && cl >= 10 && cl < 50;
            }
            EXPECT_EQ(claims.OwnedCount(owner, 10, 40), expected) << "round " << round;
        }
    }
}

TEST(ClusterClaims, PriorityOrder) {
    struct Case {
        const char* what;
        ClusterClaim a, b; // a must come first
    } const cases[] = {
        {"newer creation", {10, 5, 2.0, 0, 1}, {10, 5, 1.0, 99, 2}},
        {"same time, more hundredths", {10, 5, 1.0, 150, 1}, {10, 5, 1.0, 10, 2}},
        {"then smaller start", {9, 5, 1.0, 0, 1}, {10, 5, 1.0, 0, 2}},
        {"then longer", {10, 6, 1.0, 0, 1}, {10, 5, 1.0, 0, 2}},
        {"then the one added first", {10, 5, 1.0, 0, 1}, {10, 5, 1.0, 0, 2}},
    };
    for (const Case& c : cases) {
        ClusterClaims claims;
        const bool addedFirst = std::string(c.what) == "then the one added first";
        for (const ClusterClaim& k : addedFirst ? std::vector<ClusterClaim>{c.a, c.b} : std::vector{c.b, c.a})
            claims.Add(k.Start, k.Count, k.Owner, k.Created, k.Hundredths);
        claims.Sort();
        EXPECT_TRUE(claims.ClaimOwner(1, 10)) << c.what;
        EXPECT_FALSE(claims.ClaimOwner(2, 10)) << c.what;
    }
    ClusterClaims none;
    none.Sort();
    EXPECT_TRUE(none.ClaimOwner(7, 123)); // nobody claimed it: it counts for anyone
}

TEST(ClusterClaims, OwnedStretchesInOrderAndRunsAtTheEdges) {
    ClusterClaims claims;
    claims.Add(100, 10, 1, 1.0);
    claims.Add(105, 10, 2, 2.0); // newer: takes 105-114
    claims.Add(-5, 10, 3, 3.0);  // before cluster 0: not a claim
    constexpr std::int64_t kTop = INT64_MAX - 4;
    claims.Add(kTop, 100, 4, 0.5);            // cut at the top of the range
    claims.Add(1000, 0x1'0000'0010, 5, 0.25); // longer than one claim holds
    claims.Sort();
    std::vector<std::pair<std::int64_t, std::int64_t>> got;
    claims.ForOwned(1, 90, 40, [&](std::int64_t from, std::int64_t n) { got.emplace_back(from, n); });
    EXPECT_EQ(got, (std::vector<std::pair<std::int64_t, std::int64_t>>{{90, 10}, {100, 5}, {115, 15}}));
    EXPECT_EQ(claims.OwnedCount(2, 100, 15), 10);
    EXPECT_EQ(claims.OwnedCount(3, 0, 5), 5); // unclaimed
    EXPECT_EQ(claims.OwnedCount(4, kTop, 100), 4);
    EXPECT_FALSE(claims.ClaimOwner(1, kTop + 1));
    EXPECT_EQ(claims.OwnedCount(5, 1000, 0x1'0000'0010), 0x1'0000'0010);
    EXPECT_FALSE(claims.ClaimOwner(1, 1000 + std::int64_t{0xFFFF'FFFF}));
    EXPECT_EQ(claims.Size(), 5u); // the long run is two claims; the one before 0 none
}

} // namespace
} // namespace dorvane
