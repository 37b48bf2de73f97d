/*
 * Settles which owner holds each claimed cluster. Add collects claims, and Sort ranks them and
 * sweeps them into ascending, non-overlapping owner segments. ClaimOwner, OwnedCount and ForOwned
 * answer from those segments, so they hold only after Sort. The cached segment index lets in-order
 * walks skip the binary search; Clear and each Sort reset it.
 */
#include "engine/ClusterClaims.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>

namespace dorvane {

void ClusterClaims::Clear() {
    claims_.clear();
    owners_.clear();
    last_ = 0;
}

void ClusterClaims::Add(std::int64_t start, std::int64_t length, std::uint32_t owner, double created,
                        std::uint8_t hundredths) {
    constexpr std::int64_t kMaxClaim = std::numeric_limits<std::uint32_t>::max();
    if (start < 0) return;
    // Clamping keeps start + length from overflowing, so the end of every claim fits in int64.
    length = std::min(length, std::numeric_limits<std::int64_t>::max() - start);
    while (length > 0) {
        // Example: 5,000,000,000 clusters become claims of 4,294,967,295 and 705,032,705. A length
        // of zero or less adds nothing.
        const std::int64_t n = std::min(length, kMaxClaim);
        claims_.push_back({start, static_cast<std::uint32_t>(n), created, hundredths, owner});
        start += n;
        length -= n;
    }
}

void ClusterClaims::Sort() {
    // Stable, so equal claims keep the order they were added in. After this a smaller index means
    // higher priority, which the min-heap below relies on.
    std::stable_sort(claims_.begin(), claims_.end(), [](const ClusterClaim& a, const ClusterClaim& b) {
        if (a.Created != b.Created) return a.Created > b.Created;
        if (a.Hundredths != b.Hundredths) return a.Hundredths > b.Hundredths;
        if (a.Start != b.Start) return a.Start < b.Start;
        return a.Count > b.Count;
    });
    // Sweep the cluster line once: between two borders the open claim of the smallest
    // rank wins; ended claims leave the heap when they reach its top.
    struct Event {
        std::int64_t At;
        std::uint32_t Claim;
        bool Start;
    };
    std::vector<Event> events;
    events.reserve(claims_.size() * 2);
    for (std::uint32_t i = 0; i < claims_.size(); ++i) {
        events.push_back({claims_[i].Start, i, true});
        events.push_back({claims_[i].Start + claims_[i].Count, i, false});
    }
    // The order of events at one position does not matter, since all of them are applied before
    // that position's segment is decided.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.At < b.At; });
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> open;
    std::vector<bool> ended(claims_.size(), false);
    owners_.clear();
    for (std::size_t i = 0; i < events.size();) {
        const std::int64_t at = events[i].At;
        for (; i < events.size() && events[i].At == at; ++i) {
            if (events[i].Start)
                open.push(events[i].Claim);
            else
                ended[events[i].Claim] = true;
        }
        while (!open.empty() && ended[open.top()])
            open.pop();
        // With no open claim no segment is made, and that gap stays unclaimed. The last position
        // has no following border to end a segment.
        if (open.empty() || i == events.size()) continue;
        const std::int64_t next = events[i].At;
        const std::uint32_t owner = claims_[open.top()].Owner;
        // Example: newer A on 10..19 and B on 15..29 give segment 10..20 for A and 20..30 for B.
        // When the same owner continues, the previous segment is stretched instead.
        if (!owners_.empty() && owners_.back().End == at && owners_.back().Owner == owner)
            owners_.back().End = next;
        else
            owners_.push_back({at, next, owner});
    }
    // The segments were rebuilt, so the cached index must not point into the old ones.
    last_ = 0;
}

std::size_t ClusterClaims::FirstEndingAfter(std::int64_t cluster) const {
    // Queries that stay in the previous segment take this fast path. Otherwise a binary search
    // finds the first segment whose End exceeds cluster, or owners_.size() when none does.
    if (last_ < owners_.size() && owners_[last_].Start <= cluster && cluster < owners_[last_].End)
        return last_;
    auto it = std::upper_bound(owners_.begin(), owners_.end(), cluster,
                               [](std::int64_t v, const Segment& s) { return v < s.End; });
    return static_cast<std::size_t>(it - owners_.begin());
}

bool ClusterClaims::ClaimOwner(std::uint32_t owner, std::int64_t cluster) const {
    const std::size_t i = FirstEndingAfter(cluster);
    // Past every segment, or in a gap between segments, no claim covers the cluster, so it counts
    // for any owner.
    if (i >= owners_.size() || owners_[i].Start > cluster) return true;
    last_ = i;
    return owners_[i].Owner == owner;
}

std::int64_t ClusterClaims::OwnedCount(std::uint32_t owner, std::int64_t start, std::int64_t count) const {
    std::int64_t n = 0;
    ForOwned(owner, start, count, [&](std::int64_t, std::int64_t k) { n += k; });
    return n;
}

} // namespace dorvane
