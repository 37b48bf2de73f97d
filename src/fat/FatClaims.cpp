/*
 * Keeps the cluster claims of deleted files and answers which record owns a cluster. Add collects
 * claims and marks the index stale. Build sorts them into priority order and sweeps their borders
 * into segments, each a run of clusters with one owner. Once built, ClusterIsOwnedBy and
 * OwnedCount search those segments; until then they scan the raw claims, so any Add after Build
 * needs another Build before the segments are used again.
 */
#include "fat/FatClaims.h"

#include <algorithm>
#include <queue>

namespace dorvane {

void FatClaims::Add(const FatClaim& claim) {
    claims_.push_back(claim);
    built_ = false;
}

void FatClaims::Clear() {
    claims_.clear();
    segments_.clear();
    built_ = false;
}

void FatClaims::Build() {
    // Stable, so claims equal in every key keep their Add order. A claim's index after this sort
    // is its rank, and rank 0 is the strongest.
    std::stable_sort(claims_.begin(), claims_.end(), [](const FatClaim& a, const FatClaim& b) {
        if (a.created != b.created) return a.created > b.created;
        if (a.hundredths != b.hundredths) return a.hundredths > b.hundredths;
        if (a.start != b.start) return a.start < b.start;
        return a.count > b.count;
    });
    // Sweep the claim borders left to right; between two borders the owner is the
    // highest-priority claim still open (lowest rank), kept in a heap.
    struct Open {
        std::uint64_t end;
        std::uint32_t rank;
    };
    std::vector<std::uint32_t> byStart(claims_.size());
    for (std::uint32_t i = 0; i < byStart.size(); ++i)
        byStart[i] = i;
    std::sort(byStart.begin(), byStart.end(),
              [this](std::uint32_t a, std::uint32_t b) { return claims_[a].start < claims_[b].start; });
    std::vector<std::uint64_t> borders;
    borders.reserve(claims_.size() * 2);
    for (const FatClaim& c : claims_) {
        // An empty claim covers nothing and adds no border.
        if (c.count == 0) continue;
        borders.push_back(c.start);
        borders.push_back(c.start + c.count);
    }
    std::sort(borders.begin(), borders.end());
    borders.erase(std::unique(borders.begin(), borders.end()), borders.end());

    auto worse = [](const Open& a, const Open& b) { return a.rank > b.rank; };
    std::priority_queue<Open, std::vector<Open>, decltype(worse)> open(worse);
    segments_.clear();
    std::size_t next = 0;
    for (const std::uint64_t x : borders) {
        // Every start is a border, so each claim is pushed at its own start.
        while (next < byStart.size() && claims_[byStart[next]].start <= x) {
            const FatClaim& c = claims_[byStart[next]];
            if (c.count > 0) open.push({c.start + c.count, byStart[next]});
            ++next;
        }
        // Only the top is popped: expired claims deeper down wait until they surface, so the owner
        // taken below always still contains x.
        while (!open.empty() && open.top().end <= x)
            open.pop();
        const std::uint32_t owner = open.empty() ? kNobody : claims_[open.top().rank].owner;
        // Neighbouring runs of one owner merge. For example, A at rank 0 on [10,14) for record 7
        // and B at rank 1 on [12,20) for record 9 give segments 10:7, 14:9 and 20:nobody; the last
        // border always opens an unowned segment.
        if (segments_.empty() || segments_.back().owner != owner) segments_.push_back({x, owner});
    }
    built_ = true;
}

std::size_t FatClaims::SegmentAt(std::uint64_t cluster) const {
    // Last segment starting at or before cluster; segments_.size() when none.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), cluster,
                               [](std::uint64_t c, const Segment& s) { return c < s.start; });
    if (it == segments_.begin()) return segments_.size();
    return static_cast<std::size_t>(it - segments_.begin()) - 1;
}

bool FatClaims::ClusterIsOwnedBy(std::uint64_t cluster, std::uint32_t owner) const {
    if (!built_) {
        // Before Build: the plain first-match rule over the claims as they stand.
        for (const FatClaim& c : claims_)
            if (c.start <= cluster && cluster - c.start < c.count) return c.owner == owner;
        return true;
    }
    const std::size_t i = SegmentAt(cluster);
    // Before the first segment, or inside an unowned one, no claim contains the cluster, so it
    // counts as the asker's.
    if (i == segments_.size()) return true;
    const std::uint32_t o = segments_[i].owner;
    return o == kNobody || o == owner;
}

std::uint64_t FatClaims::OwnedCount(std::uint64_t start, std::uint64_t count, std::uint32_t owner) const {
    if (count == 0) return 0;
    const std::uint64_t end = start + count;
    if (!built_) {
        std::uint64_t j = 0;
        for (std::uint64_t c = start; c < end; ++c)
            j += ClusterIsOwnedBy(c, owner) ? 1 : 0;
        return j;
    }
    std::uint64_t j = 0;
    std::size_t i = SegmentAt(start);
    std::uint64_t pos = start;
    if (i == segments_.size()) { // before every claim
        const std::uint64_t firstStart = segments_.empty() ? end : std::min(end, segments_.front().start);
        j += firstStart - pos;
        pos = firstStart;
        i = 0;
    }
    for (; pos < end && i < segments_.size(); ++i) {
        const std::uint64_t segEnd = i + 1 < segments_.size() ? segments_[i + 1].start : UINT64_MAX;
        const std::uint64_t upTo = std::min(end, segEnd);
        // With the segments above, OwnedCount(8, 10, 9) counts 8-9 before the first segment, skips
        // 10-13 of record 7 and adds 14-17 of record 9, giving 6.
        if (upTo > pos && (segments_[i].owner == kNobody || segments_[i].owner == owner)) j += upTo - pos;
        pos = std::max(pos, upTo);
    }
    if (pos < end) j += end - pos; // unreachable: the last segment runs to the end
    return j;
}

} // namespace dorvane
