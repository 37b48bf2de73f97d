/*
 * Converts between a stored custom filter and the dialog's form state. LoadFilterForm copies the
 * filter and puts neutral values into each group whose test is off. StoreFilterForm builds the
 * filter back, mapping list indices to filter constants, cutting dates to whole days and turning
 * bounded kilobytes into bytes. FilterDayText formats a day for display.
 */
#include "app/FilterFormRules.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace dorvane {

namespace {

constexpr int kMaxKb = 999'999; // six digits

double WholeDay(double d) {
    // Drops the fraction of the day: 40000.75 becomes 40000.
    return std::floor(d);
}

} // namespace

FilterFormState LoadFilterForm(const TCustomFilter& f, double today) {
    FilterFormState s;
    s.nameOn = f.NameOn;
    s.name = f.NameOn ? f.NamePart : std::string();
    s.dateOn = f.DateOn;
    s.dateKind = f.DateOn ? f.DateKind : 0;
    s.dateFrom = f.DateOn ? f.DateFrom : WholeDay(today);
    s.dateTo = f.DateOn ? f.DateTo : WholeDay(today);
    s.sizeOn = f.SizeOn;
    s.sizeMode = f.SizeOn ? f.SizeMode : 0;
    // Bytes go down to whole kilobytes with a cap: 1,048,576 shows as 1024, and anything over
    // 999,999 Kb shows as 999,999.
    s.sizeKb = f.SizeOn ? static_cast<int>(std::min<std::int64_t>(f.SizeLimit / 1024, kMaxKb)) : 0;
    s.hideOverwritten = f.HideOverwritten;
    s.hideTemporary = f.HideTemporary;
    s.hideDamaged = f.HideDamaged;
    return s;
}

TCustomFilter StoreFilterForm(const FilterFormState& s) {
    TCustomFilter f;
    f.NameOn = s.nameOn;
    f.NamePart = s.name.substr(0, 255);
    f.DateOn = s.dateOn;
    // List index 1 means created; any other index means modified. The size mode below works the
    // same way.
    f.DateKind = static_cast<std::uint8_t>(s.dateKind == 1 ? kFilterCreated : kFilterModified);
    f.DateFrom = WholeDay(s.dateFrom);
    f.DateTo = WholeDay(s.dateTo);
    f.SizeOn = s.sizeOn;
    f.SizeMode = static_cast<std::uint8_t>(s.sizeMode == 1 ? kFilterAtMost : kFilterAtLeast);
    // The clamp comes before the multiply, which is done in 64 bits: 2048 Kb gives 2,097,152
    // bytes, and a negative entry gives 0.
    f.SizeLimit = static_cast<std::int64_t>(std::clamp(s.sizeKb, 0, kMaxKb)) * 1024;
    f.HideOverwritten = s.hideOverwritten;
    f.HideTemporary = s.hideTemporary;
    f.HideDamaged = s.hideDamaged;
    return f;
}

// The name text, the dates and the kilobytes are left as they are; only the boxes and the lists
// are reset.
void ClearFilterForm(FilterFormState& s) {
    s.nameOn = s.dateOn = s.sizeOn = false;
    s.hideOverwritten = s.hideTemporary = s.hideDamaged = false;
    s.dateKind = 0;
    s.sizeMode = 0;
}

std::string FilterDayText(double day) {
    const CivilDay c = CivilDayOf(day);
    return fmt::format("{:04d}-{:02d}-{:02d}", c.year, c.month, c.day);
}

} // namespace dorvane
