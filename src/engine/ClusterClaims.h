#pragma once
// Which deleted file may count a free cluster as its own. Every deleted file still worth
// rating claims the clusters it assumes; where several claim one cluster, the first claim
// in priority order keeps it (newest creation time, then more hundredths of a second,
// then smaller first cluster, then longer claim; equal claims in the order added), and
// for the others that cluster counts as overwritten. A cluster nobody claims counts for
// anyone. Claims are tied to an owner number (a record number, a catalogue position),
// never to a name, so a renamed record keeps its claim.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dorvane {

struct ClusterClaim {
    std::int64_t Start = 0;  // first cluster
    std::uint32_t Count = 0; // clusters
    double Created = 0;
    std::uint8_t Hundredths = 0; // tells equal creation times apart where the disk keeps them
    std::uint32_t Owner = 0;
};

class ClusterClaims {
  public:
    void Clear();
    // Claims a run of any length (split into claims of at most 2^32 - 1 clusters); runs
    // before cluster 0 or past the 64-bit range are not claimed there.
    void Add(std::int64_t start, std::int64_t length, std::uint32_t owner, double created,
             std::uint8_t hundredths = 0);
    std::size_t Size() const { return claims_.size(); }
    // The claims, in priority order after Sort.
    const std::vector<ClusterClaim>& Claims() const { return claims_; }

    // Orders the claims and settles the owner of every claimed cluster in one sweep. Call
    // after the last Add and before the queries below.
    void Sort();

    // True when the first claim in priority order that covers cluster is owner's, or when
    // no claim covers it.
    bool ClaimOwner(std::uint32_t owner, std::int64_t cluster) const;
    // How many clusters of start .. start + count - 1 ClaimOwner gives to owner.
    std::int64_t OwnedCount(std::uint32_t owner, std::int64_t start, std::int64_t count) const;
    // Calls owned(from, n) for each stretch of start .. start + count - 1 that ClaimOwner
    // gives to owner, in ascending order.
    template <class Owned>
    void ForOwned(std::uint32_t owner, std::int64_t start, std::int64_t count, Owned&& owned) const;

  private:
    // A stretch of clusters and the owner whose claim comes first there.
    struct Segment {
        std::int64_t Start;
        std::int64_t End;
        std::uint32_t Owner;
    };
    std::size_t FirstEndingAfter(std::int64_t cluster) const;

    std::vector<ClusterClaim> claims_;
    std::vector<Segment> owners_;
    mutable std::size_t last_ = 0; // the segment of the previous query: walks go in order
};

template <class Owned>
void ClusterClaims::ForOwned(std::uint32_t owner, std::int64_t start, std::int64_t count,
                             Owned&& owned) const {
    if (count <= 0) return;
    std::int64_t end = 0;
    if (__builtin_add_overflow(start, count, &end)) end = INT64_MAX;
    std::int64_t at = start;
    for (std::size_t i = FirstEndingAfter(start); i < owners_.size() && at < end; ++i) {
        const Segment& s = owners_[i];
        if (s.Start >= end) break;
        if (s.Start > at) owned(at, s.Start - at); // nobody claims the gap
        const std::int64_t from = s.Start > at ? s.Start : at;
        const std::int64_t to = s.End < end ? s.End : end;
        if (s.Owner == owner && to > from) owned(from, to - from);
        at = to;
        last_ = i;
    }
    if (at < end) owned(at, end - at);
}

} // namespace dorvane
