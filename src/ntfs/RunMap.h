#pragma once
// The runs of one stream gathered from all its attribute extents, in VCN order, so that
// mapping a VCN costs a binary search instead of a walk of every run list.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ntfs/RunList.h"

namespace dorvane {

class RunMap {
  public:
    void Clear() { runs_.clear(); }
    // Adds the runs of one extent; false when its run list is damaged or short (the runs
    // decoded before the damage still count).
    bool AddExtent(const Attribute& attribute);
    // Sorts by VCN and drops runs that overlap an earlier one; adjacent holes are merged.
    void Finish();

    // Same contract as MapVcn: not found where no run covers the VCN.
    VcnMapping Map(std::int64_t vcn) const;
    const std::vector<Run>& Runs() const { return runs_; }
    bool Empty() const { return runs_.empty(); }
    // One past the last VCN covered without a gap from the first run (0 when empty).
    std::int64_t ContiguousEnd() const;

  private:
    std::vector<Run> runs_;
    mutable std::size_t last_ = 0; // the run the previous lookup hit
};

} // namespace dorvane
