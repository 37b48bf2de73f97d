#include "view/CustomFilter.h"

#include <charconv>

#include "core/FileInfo.h"
#include "view/FileTypeTable.h"

namespace dorvane {
namespace {

// Whether upperNeedle occurs in text with text's ASCII letters upper-cased.
bool ContainsUpper(std::string_view text, std::string_view upperNeedle) {
    if (upperNeedle.empty() || upperNeedle.size() > text.size()) return false;
    const std::size_t last = text.size() - upperNeedle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (AsciiUpper(text[i]) != upperNeedle[0]) continue;
        std::size_t k = 1;
        while (k < upperNeedle.size() && AsciiUpper(text[i + k]) == upperNeedle[k])
            ++k;
        if (k == upperNeedle.size()) return true;
    }
    return false;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr long kDateTimeEpoch = -25569; // 1899-12-30 in days from 1970-01-01

} // namespace

FilterTest::FilterTest(const TCustomFilter& filter, const TDriveInfoArray& drives) : filter_(filter) {
    for (const DriveInfo& d : drives) {
        letters_[static_cast<unsigned char>(AsciiUpper(d.Letter))] = true;
        const char lower =
            d.Letter >= 'A' && d.Letter <= 'Z' ? static_cast<char>(d.Letter - 'A' + 'a') : d.Letter;
        letters_[static_cast<unsigned char>(lower)] = true;
    }
    namePart_ = filter.NamePart;
    for (char& c : namePart_)
        c = AsciiUpper(c);
}

bool FilterTest::operator()(const FileInfo& f) const {
    if (f.DriveIndex == Catalogue::kDriveGone) return false;
    if (!letters_[static_cast<unsigned char>(f.DriveLetter)]) return false;
    const TCustomFilter& x = filter_;
    if (x.NameOn && !ContainsUpper(f.Name, namePart_)) return false;
    if (x.DateOn) {
        const double date = x.DateKind == kFilterCreated ? f.Created : f.Modified;
        if (!(x.DateFrom < date && date < x.DateTo)) return false;
    }
    if (x.SizeOn) {
        if (x.SizeMode == kFilterAtLeast ? !(f.Size > x.SizeLimit) : !(f.Size < x.SizeLimit)) return false;
    }
    if (x.HideOverwritten && f.Condition == 0) return false;
    if (x.HideTemporary) {
        if (ContainsUpper(f.Name, "TEMP") || ContainsUpper(f.FolderText(), "TEMP") ||
            ContainsUpper(f.Name, "TMP"))
            return false;
    }
    return true;
}

Catalogue::FilterPredicate FilterTest::Predicate() const {
    return [this](const FileInfo& f) { return (*this)(f); };
}

void BuildFilteredView(Catalogue& catalogue, std::int32_t folderId, char driveLetter, std::uint32_t typeCode,
                       const TDriveInfoArray& drives, const TCustomFilter& filter) {
    const FilterTest test(filter, drives);
    catalogue.BuildView(folderId, driveLetter, typeCode, drives, test.Predicate());
}

double DayToDateTime(int year, int month, int day) {
    return static_cast<double>(DaysFromCivil(year, month, day) - kDateTimeEpoch);
}

std::optional<double> ParseFilterDay(std::string_view text) {
    int v[3] = {0, 0, 0};
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 3; ++i) {
        const auto [next, ec] = std::from_chars(p, end, v[i]);
        if (ec != std::errc() || next == p) return {};
        p = next;
        if (i < 2) {
            if (p == end || *p != '-') return {};
            ++p;
        }
    }
    if (p != end) return {};
    const int y = v[0], m = v[1], d = v[2];
    if (y < 1980 || y > 9999 || m < 1 || m > 12 || d < 1) return {};
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return {};
    return DayToDateTime(y, m, d);
}

} // namespace dorvane
