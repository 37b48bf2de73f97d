#pragma once
// Which deleted file may count a free cluster as its own. Every deleted file still worth
// rating claims the cluster runs of its data; when several claim one cluster, the one
// created most recently keeps it, and for the others it counts as overwritten.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dorvane {

struct ClusterClaim {
    std::int64_t Lcn = 0;
    std::uint32_t Length = 0;
    std::uint32_t Record = 0;
    double Created = 0;
};

class ClusterClaims {
  public:
    void Clear();
    // Adds a run of any length (split into claims of at most 2^32 - 1 clusters).
    void Add(std::int64_t lcn, std::int64_t length, std::uint32_t record, double created);
    std::size_t Size() const { return claims_.size(); }
    const std::vector<ClusterClaim>& Claims() const { return claims_; }

    // Orders the claims (creation time newest first, then first LCN, then longest first)
    // and settles the owner of every claimed cluster. Call before the queries below.
    void Sort();

    // True when the first claim in that order that covers lcn is the record's, or when no
    // claim covers it.
    bool ClaimOwner(std::uint32_t record, std::int64_t lcn) const;

    // Calls owned(start, count) for each stretch of lcn .. lcn + count - 1 that
    // ClaimOwner gives to record, in ascending order.
    template <class Owned>
    void ForOwned(std::uint32_t record, std::int64_t lcn, std::int64_t count, Owned&& owned) const;

  private:
    // A stretch of clusters and the record whose claim comes first there.
    struct Segment {
        std::int64_t Start;
        std::int64_t End;
        std::uint32_t Record;
    };
    std::size_t FirstEndingAfter(std::int64_t lcn) const;

    std::vector<ClusterClaim> claims_;
    std::vector<Segment> owners_;
    mutable std::size_t last_ = 0; // the segment of the previous query
};

template <class Owned>
void ClusterClaims::ForOwned(std::uint32_t record, std::int64_t lcn, std::int64_t count,
                             Owned&& owned) const {
    const std::int64_t end = lcn + count;
    std::int64_t at = lcn;
    for (std::size_t i = FirstEndingAfter(lcn); i < owners_.size() && at < end; ++i) {
        const Segment& s = owners_[i];
        if (s.Start >= end) break;
        if (s.Start > at) owned(at, s.Start - at); // nobody claims the gap
        const std::int64_t from = s.Start > at ? s.Start : at;
        const std::int64_t to = s.End < end ? s.End : end;
        if (s.Record == record && to > from) owned(from, to - from);
        at = to;
        last_ = i;
    }
    if (at < end) owned(at, end - at);
}

} // namespace dorvane
