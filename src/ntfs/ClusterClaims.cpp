/*
 * Add collects runs as claims, and Sort ranks them and sweeps the cluster line into owners_.
 * owners_ holds ordered, non-overlapping segments, each naming its winning record. ClaimOwner and
 * ForOwned binary-search owners_ and remember the last segment hit in last_, which speeds up
 * nearby queries. Adding claims after Sort leaves owners_ stale until Sort runs again.
 */
#include "ntfs/ClusterClaims.h"

#include <algorithm>
#include <functional>
#include <queue>

namespace dorvane {

void ClusterClaims::Clear() {
    claims_.clear();
    owners_.clear();
    last_ = 0;
}

void ClusterClaims::Add(std::int64_t lcn, std::int64_t length, std::uint32_t record, double created) {
    // Length is a 32-bit field, so a run of 2^32 + 5 clusters becomes claims of 4294967295 and 6.
    constexpr std::int64_t kMaxClaim = 0xFFFFFFFF;
    while (length > 0) {
        const std::int64_t n = std::min(length, kMaxClaim);
        claims_.push_back({lcn, static_cast<std::uint32_t>(n), record, created});
        lcn += n;
        length -= n;
    }
}

void ClusterClaims::Sort() {
    std::sort(claims_.begin(), claims_.end(), [](const ClusterClaim& a, const ClusterClaim& b) {
        // After this sort a smaller index means higher priority, so the min-heap below always tops
        // with the winning claim.
        if (a.Created != b.Created) return a.Created > b.Created;
        if (a.Lcn != b.Lcn) return a.Lcn < b.Lcn;
        return a.Length > b.Length;
    });
    // Sweep the cluster line once: at every point the claim of the smallest order wins.
    struct Event {
        std::int64_t At;
        std::uint32_t Claim;
        bool Start;
    };
    std::vector<Event> events;
    events.reserve(claims_.size() * 2);
    for (std::uint32_t i = 0; i < claims_.size(); ++i) {
        events.push_back({claims_[i].Lcn, i, true});
        events.push_back({claims_[i].Lcn + claims_[i].Length, i, false});
    }
    // Events at the same position are all applied before a winner is chosen, so their relative
    // order after this unstable sort does not matter.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.At < b.At; });
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> active;
    // Ended claims are removed lazily: they are only popped once they reach the top of the heap.
    std::vector<bool> ended(claims_.size(), false);
    owners_.clear();
    for (std::size_t i = 0; i < events.size();) {
        const std::int64_t at = events[i].At;
        for (; i < events.size() && events[i].At == at; ++i) {
            if (events[i].Start) {
                active.push(events[i].Claim);
            } else {
                ended[events[i].Claim] = true;
            }
        }
        while (!active.empty() && ended[active.top()])
            active.pop();
        // A gap with no active claim gets no segment, and nothing follows the last position.
        if (active.empty() || i == events.size()) continue;
        const std::int64_t next = events[i].At;
        const std::uint32_t record = claims_[active.top()].Record;
        // Touching stretches won by the same record merge into one segment.
        if (!owners_.empty() && owners_.back().End == at && owners_.back().Record == record) {
            owners_.back().End = next;
        } else {
            owners_.push_back({at, next, record});
        }
    }
    // Segments were rebuilt, so the cached index may no longer point at the right one.
    last_ = 0;
}

std::size_t ClusterClaims::FirstEndingAfter(std::int64_t lcn) const {
    if (last_ < owners_.size() && owners_[last_].Start <= lcn && lcn < owners_[last_].End) return last_;
    // Segments are sorted and disjoint, so End ascends. upper_bound finds the first segment ending
    // after lcn, which may start after it.
    auto it = std::upper_bound(owners_.begin(), owners_.end(), lcn,
                               [](std::int64_t v, const Segment& s) { return v < s.End; });
    return static_cast<std::size_t>(it - owners_.begin());
}

bool ClusterClaims::ClaimOwner(std::uint32_t record, std::int64_t lcn) const {
    const std::size_t i = FirstEndingAfter(lcn);
    // No segment covers lcn, so no one claims it and the record may count it.
    if (i >= owners_.size() || owners_[i].Start > lcn) return true;
    last_ = i;
    return owners_[i].Record == record;
}

} // namespace dorvane
