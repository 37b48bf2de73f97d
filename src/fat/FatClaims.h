#pragma once
// Claims of deleted FAT files on the free clusters after their first cluster, and who
// owns a contested cluster: the first claim containing it in priority order (newer
// creation time, then larger hundredths, then smaller start, then larger count).
// Claims are tied to their record, not to its name, so renaming a record later does
// not lose its claim and two files of the same name stay apart.

#include <cstdint>
#include <vector>

namespace dorvane {

struct FatClaim {
    std::uint64_t start = 0;
    std::uint32_t count = 0;
    double created = 0;
    std::uint8_t hundredths = 0;
    std::uint32_t owner = 0; // catalogue position of the record
};

class FatClaims {
  public:
    void Add(const FatClaim& claim);
    std::size_t Size() const { return claims_.size(); }
    void Clear();

    // Sorts the claims and builds the owner index; later Adds need another Build.
    void Build();
    // True when the first claim containing cluster is owner's, or no claim contains it.
    bool ClusterIsOwnedBy(std::uint64_t cluster, std::uint32_t owner) const;
    // How many clusters of [start, start + count) ClusterIsOwnedBy owner.
    std::uint64_t OwnedCount(std::uint64_t start, std::uint64_t count, std::uint32_t owner) const;

    // The claims in priority order (after Build).
    const std::vector<FatClaim>& Sorted() const { return claims_; }

  private:
    static constexpr std::uint32_t kNobody = 0xFFFFFFFFu;
    struct Segment {
        std::uint64_t start; // runs until the next segment's start
        std::uint32_t owner;
    };
    std::size_t SegmentAt(std::uint64_t cluster) const;

    std::vector<FatClaim> claims_;
    std::vector<Segment> segments_;
    bool built_ = false;
};

} // namespace dorvane
