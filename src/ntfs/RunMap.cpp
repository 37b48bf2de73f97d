/*
 * Gathers one stream's runs from each of its attribute extents with AddExtent, then Finish sorts
 * and cleans them so that Map can answer lookups. Map binary-searches runs_ by VCN, so it relies
 * on Finish having run. last_ is kept as a hint, so reading a stream forward costs only a check of
 * the same or the next run.
 */
#include "ntfs/RunMap.h"

#include <algorithm>
#include <optional>

#include "base/CheckedMath.h"

#include "ntfs/MftRecord.h"

namespace dorvane {

bool RunMap::AddExtent(const Attribute& attribute) {
    return DecodeRuns(attribute, runs_);
}

void RunMap::Finish() {
    // The stable sort keeps runs with equal VCN in the order their extents were added, so the
    // first one added wins below.
    std::stable_sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.Vcn < b.Vcn; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        Run r = runs_[i];
        if (out > 0) {
            Run& prev = runs_[out - 1];
            if (r.Vcn < prev.End()) continue; // an extent listed twice, or overlapping damage
            if (r.Hole() && prev.Hole() && r.Vcn == prev.End()) {
                prev.Length += r.Length;
                continue;
            }
        }
        runs_[out++] = r;
    }
    runs_.resize(out);
    // Resets the hint, which could otherwise point past the shortened vector.
    last_ = 0;
}

VcnMapping RunMap::Map(std::int64_t vcn) const {
    VcnMapping m;
    if (runs_.empty()) return m;
    std::size_t i = last_ < runs_.size() ? last_ : 0;
    // The hinted run and then the one after it are tried before a full search.
    if (!(runs_[i].Vcn <= vcn && vcn < runs_[i].End())) {
        if (i + 1 < runs_.size() && runs_[i + 1].Vcn <= vcn && vcn < runs_[i + 1].End()) {
            ++i;
        } else {
            auto it = std::upper_bound(runs_.begin(), runs_.end(), vcn,
                                       [](std::int64_t v, const Run& r) { return v < r.Vcn; });
            // upper_bound finds the first run starting after vcn; the run before it is the only
            // one that can cover vcn.
            if (it == runs_.begin()) return m;
            i = static_cast<std::size_t>(it - runs_.begin()) - 1;
            if (vcn >= runs_[i].End()) return m;
        }
    }
    last_ = i;
    const Run& r = runs_[i];
    // A run near the top of the cluster numbers maps to nothing rather than wrapping.
    const auto lcn = r.Hole() ? std::optional<std::int64_t>(0) : CheckedAdd(r.Lcn, vcn - r.Vcn);
    if (!lcn) return m;
    m.Found = true;
    m.Lcn = *lcn;
    m.Left = r.Length - (vcn - r.Vcn);
    return m;
}

std::int64_t RunMap::ContiguousEnd() const {
    if (runs_.empty()) return 0;
    std::int64_t end = runs_.front().End();
    // Example: runs covering [0,16), [16,24) and [30,40) give 24, where the first gap starts.
    for (std::size_t i = 1; i < runs_.size() && runs_[i].Vcn == end; ++i)
        end = runs_[i].End();
    return end;
}

} // namespace dorvane
