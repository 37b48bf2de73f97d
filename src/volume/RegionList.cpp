/*
 * Keeps a disk's regions sorted by Start while CarveRegion splits an unmarked region into a marked
 * piece and its unmarked remainders.
 */
#include "volume/RegionList.h"

#include <algorithm>

namespace dorvane {

namespace {
void InsertSorted(RegionList& list, Region r) {
    // upper_bound places a region after any others with the same Start.
    auto at = std::upper_bound(list.begin(), list.end(), r.Start,
                               [](std::int64_t s, const Region& x) { return s < x.Start; });
    list.insert(at, r);
}
} // namespace

void CarveRegion(RegionList& list, int mark, std::int64_t length, std::int64_t offset) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Region& r) { return offset >= r.Start && offset < r.End(); });
    if (it == list.end()) {
        InsertSorted(list, {offset, length, mark});
        return;
    }
    // Once marked, a region is never carved again.
    if (it->Mark != 0) return;
    const Region old = *it;
    if (old.Start == offset) {
        if (length < old.Length) {
            it->Length = length;
            it->Mark = mark;
            // Example: unmarked [0,100) carved by 30 at 0 becomes [0,30) marked and [30,100)
            // unmarked.
            InsertSorted(list, {offset + length, old.End() - (offset + length), old.Mark});
        } else {
            it->Length = length;
            it->Mark = mark;
        }
        return;
    }
    // An offset inside the region keeps its head unmarked, then adds the tail (if any) and the
    // carved piece.
    it->Length = offset - old.Start;
    if (offset + length < old.End())
        InsertSorted(list, {offset + length, old.End() - (offset + length), old.Mark});
    InsertSorted(list, {offset, length, mark});
}

} // namespace dorvane
