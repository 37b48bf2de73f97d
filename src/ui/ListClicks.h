#pragma once
// A click (or Space) on a row's check box, with Shift for a range: the clicked row
// toggles and every row between it and the last clicked one takes its new state; the
// selected total follows every row that changed.

#include <cstddef>
#include <optional>

namespace dorvane {
class Catalogue;
}

namespace dorvane::ui {

// Returns the first and last rows that may have changed (for redrawing).
struct RowSpan {
    std::size_t first = 0;
    std::size_t last = 0;
};

RowSpan ClickRow(Catalogue& catalogue, std::size_t row, std::optional<std::size_t> lastClicked, bool shift);

} // namespace dorvane::ui
