#pragma once
// The stretches of one disk, marked once a volume covers them; what stays unmarked and
// is large enough becomes an "Unallocated" drive.

#include <cstdint>
#include <vector>

namespace dorvane {

struct Region {
    std::int64_t Start = 0;
    std::int64_t Length = 0;
    int Mark = 0;
    std::int64_t End() const { return Start + Length; }
    bool operator==(const Region&) const = default;
};

using RegionList = std::vector<Region>;

// Cuts [offset, offset + length) out of the region that contains offset and gives it mark;
// a region already marked is left alone; an offset no region contains becomes a new region.
void CarveRegion(RegionList& list, int mark, std::int64_t length, std::int64_t offset);

} // namespace dorvane
