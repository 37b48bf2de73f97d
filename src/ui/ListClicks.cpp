/*
 * Applies a check-box click to the catalogue. Without Shift, the row toggles through the
 * catalogue. With Shift, every row from the anchor to the clicked row takes the opposite of the
 * clicked row's state, and the selected byte total is adjusted by each changed row's size.
 */
#include "ui/ListClicks.h"

#include <algorithm>

#include "base/CheckedMath.h"
#include "engine/Catalogue.h"

namespace dorvane::ui {

RowSpan ClickRow(Catalogue& catalogue, std::size_t row, std::optional<std::size_t> lastClicked, bool shift) {
    const FileInfo* clicked = catalogue.RowRecord(row);
    if (!clicked) return {row, row};
    if (!shift) {
        catalogue.ToggleRow(row);
        return {row, row};
    }
    const std::uint8_t state = clicked->Selected ? 0 : 1;
    const std::size_t rows = catalogue.ViewRows().size();
    // With no earlier click the anchor is row 0, and an anchor past the end is clamped to the last
    // row.
    const std::size_t anchor = std::min(lastClicked.value_or(0), rows - 1);
    const std::size_t first = std::min(anchor, row);
    const std::size_t last = std::max(anchor, row);
    std::int64_t total = catalogue.SelectedBytes();
    for (std::size_t r = first; r <= last; ++r) {
        FileInfo* f = catalogue.RowRecord(r);
        if (!f || f->Selected == state) continue;
        f->Selected = state;
        total = SaturatingAdd(total, state ? f->Size : -f->Size);
    }
    // A total that is not above 0 becomes 0, as for every other selection step.
    catalogue.SetSelectedBytes(total);
    if (catalogue.onSelectAllChanged) catalogue.onSelectAllChanged(catalogue.AllRowsSelected());
    return {first, last};
}

} // namespace dorvane::ui
