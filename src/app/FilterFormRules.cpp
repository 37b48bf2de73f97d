#include "app/FilterFormRules.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace dorvane {

namespace {

constexpr int kMaxKb = 999'999; // six digits

double WholeDay(double d) {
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
    s.sizeKb = f.SizeOn ? static_cast<int>(std::min<std::int64_t>(f.SizeLimit / 1024, kMaxKb)) : 0;
    s.hideOverwritten = f.HideOverwritten;
    s.hideTemporary = f.HideTemporary;
    return s;
}

TCustomFilter StoreFilterForm(const FilterFormState& s) {
    TCustomFilter f;
    f.NameOn = s.nameOn;
    f.NamePart = s.name.substr(0, 255);
    f.DateOn = s.dateOn;
    f.DateKind = static_cast<std::uint8_t>(s.dateKind == 1 ? kFilterCreated : kFilterModified);
    f.DateFrom = WholeDay(s.dateFrom);
    f.DateTo = WholeDay(s.dateTo);
    f.SizeOn = s.sizeOn;
    f.SizeMode = static_cast<std::uint8_t>(s.sizeMode == 1 ? kFilterAtMost : kFilterAtLeast);
    f.SizeLimit = static_cast<std::int64_t>(std::clamp(s.sizeKb, 0, kMaxKb)) * 1024;
    f.HideOverwritten = s.hideOverwritten;
    f.HideTemporary = s.hideTemporary;
    return f;
}

void ClearFilterForm(FilterFormState& s) {
    s.nameOn = s.dateOn = s.sizeOn = false;
    s.hideOverwritten = s.hideTemporary = false;
    s.dateKind = 0;
    s.sizeMode = 0;
}

std::string FilterDayText(double day) {
    // Days since 1899-12-30 to a civil date (days-from-civil turned round).
    const long long z = static_cast<long long>(std::floor(day)) - 25569 + 719468; // 1970-01-01 is day 25569
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return fmt::format("{:04d}-{:02d}-{:02d}", y, m, d);
}

} // namespace dorvane
