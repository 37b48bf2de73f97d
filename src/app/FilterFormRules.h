#pragma once
// The filter dialog's rules without its widgets: what its controls show for a filter,
// which of them are enabled, and the filter they set.

#include <string>

#include "view/CustomFilter.h"

namespace dorvane {

struct FilterFormState {
    bool nameOn = false;
    std::string name;
    bool dateOn = false;
    int dateKind = 0;
    double dateFrom = 0; // whole days
    double dateTo = 0;
    bool sizeOn = false;
    int sizeMode = 0;
    int sizeKb = 0;
    bool hideOverwritten = false;
    bool hideTemporary = false;
    bool hideDamaged = false;

    // Each box enables its own controls.
    bool NameEnabled() const { return nameOn; }
    bool DateEnabled() const { return dateOn; }
    bool SizeEnabled() const { return sizeOn; }
};

// The controls for a filter; a control whose test is off shows its neutral value
// (no text, item 0, today, 0 Kb).
FilterFormState LoadFilterForm(const TCustomFilter& f, double today);
// The filter the controls set: dates cut to whole days, kilobytes times 1024.
TCustomFilter StoreFilterForm(const FilterFormState& s);
// "Clear Filter": every box off, both lists back to their first item.
void ClearFilterForm(FilterFormState& s);

// Day as "YYYY-MM-DD" (the form ParseFilterDay reads back).
std::string FilterDayText(double day);

} // namespace dorvane
