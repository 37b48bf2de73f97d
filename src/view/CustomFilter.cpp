/*
 * Implements the per-record filter test and the date helpers for the filter dialog. FilterTest's
 * constructor fills a 256-entry drive-letter table and keeps an upper-cased name part with its
 * case mask; operator() then rejects a record at the first failing condition, in the order drive,
 * name, date, size, overwritten, damaged, temporary. The temporary check tests the name directly
 * and tests the folder text through a memo table keyed by the folder string's address, which the
 * const test changes as it runs. BuildFilteredView hands the test's predicate to
 * Catalogue::BuildView while the test is still alive. Dates are doubles counting days from
 * 1899-12-30, converted through DaysFromCivil.
 */
#include "view/CustomFilter.h"

#include <cmath>

#include <charconv>

#include "engine/FileInfo.h"
#include "view/FileTypeTable.h"

namespace dorvane {
namespace {

// Case-insensitive search: mask holds, per needle byte, 0xDF for an upper-case letter
// (clearing the lower-case bit matches both cases) and 0xFF for anything else.
bool ContainsMasked(std::string_view text, std::string_view upperNeedle, std::string_view mask) {
    // An empty needle matches nothing, and this guard also keeps `last` below from wrapping round
    // when the needle is longer than the text.
    if (upperNeedle.empty() || upperNeedle.size() > text.size()) return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* u = reinterpret_cast<const unsigned char*>(upperNeedle.data());
    const auto* m = reinterpret_cast<const unsigned char*>(mask.data());
    const std::size_t last = text.size() - upperNeedle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        // The first byte is checked before the inner loop, so most positions cost one compare; for
        // example text 'e' (0x65) & 0xDF gives 0x45, 'E'.
        if ((t[i] & m[0]) != u[0]) continue;
        std::size_t k = 1;
        while (k < upperNeedle.size() && (t[i + k] & m[k]) == u[k])
            ++k;
        if (k == upperNeedle.size()) return true;
    }
    return false;
}

// Non-letters get 0xFF, so digits and punctuation must match exactly; only A–Z are folded.
std::string MaskOf(std::string_view upperNeedle) {
    std::string mask(upperNeedle.size(), '\xFF');
    for (std::size_t k = 0; k < upperNeedle.size(); ++k)
        if (upperNeedle[k] >= 'A' && upperNeedle[k] <= 'Z') mask[k] = '\xDF';
    return mask;
}

// Four letter masks, fitting only the four-letter needle "TEMP".
constexpr std::string_view kLettersMask = "\xDF\xDF\xDF\xDF";

// "TEMP" or "TMP" in a name, in one pass.
bool NameLooksTemporary(std::string_view name) {
    const auto* t = reinterpret_cast<const unsigned char*>(name.data());
    // Writing i + 3 <= size rather than i <= size - 3 avoids wrapping round on names shorter than
    // three bytes; "ATTEMPT" passes through the TEMP branch at i = 2.
    for (std::size_t i = 0; i + 3 <= name.size(); ++i) {
        if ((t[i] & 0xDF) != 'T') continue;
        if ((t[i + 1] & 0xDF) == 'M' && (t[i + 2] & 0xDF) == 'P') return true;
        if (i + 4 <= name.size() && (t[i + 1] & 0xDF) == 'E' && (t[i + 2] & 0xDF) == 'M' &&
            (t[i + 3] & 0xDF) == 'P')
            return true;
    }
    return false;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(int y, int m, int d) {
    // Shifts the year to begin in March, so the leap day is the last day of its year; January 1970
    // counts as year 1969.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day of the year counted from 1 March; tracing 1970-01-01 gives y = 1969, era 4, yoe 369, doy
    // 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Subtracting this gives DayToDateTime(1970, 1, 1) = 0 + 25569 = 25569.
constexpr long kDateTimeEpoch = -25569; // 1899-12-30 in days from 1970-01-01

} // namespace

FilterTest::FilterTest(const TCustomFilter& filter, const TDriveInfoArray& drives) : filter_(filter) {
    for (const DriveInfo& d : drives) {
        // Both the upper-cased letter and the lower-case form are marked, so a record's
        // DriveLetter passes in either case.
        letters_[static_cast<unsigned char>(AsciiUpper(d.Letter))] = true;
        const char lower =
            d.Letter >= 'A' && d.Letter <= 'Z' ? static_cast<char>(d.Letter - 'A' + 'a') : d.Letter;
        letters_[static_cast<unsigned char>(lower)] = true;
    }
    namePart_ = filter.NamePart;
    for (char& c : namePart_)
        c = AsciiUpper(c);
    namePartMask_ = MaskOf(namePart_);
}

// Folder texts are shared by the records of a folder, so each is searched once; the
// answers sit in an open-addressed table keyed by the text's address.
bool FilterTest::FolderLooksTemporary(const FileInfo& f) const {
    const std::string* folder = f.Folder.get();
    if (!folder) return false;
    // Consecutive records of one folder share the same string, so this answers them without
    // probing the table.
    if (folder == lastFolder_) return lastFolderTemporary_;
    // Growing at half full keeps at least half the slots empty, so the probe loop below always
    // reaches one; the first call allocates 4096 slots.
    if (folderSlots_.empty() || folderCount_ * 2 >= folderSlots_.size()) GrowFolderTable();
    const std::size_t mask = folderSlots_.size() - 1;
    std::size_t i = FolderSlot(folder, mask);
    // Linear probing; the mask wraps the index because the size is always a power of two.
    while (folderSlots_[i].folder && folderSlots_[i].folder != folder)
        i = (i + 1) & mask;
    if (!folderSlots_[i].folder) {
        // Folders are checked for "TEMP" only, whereas names also match "TMP".
        folderSlots_[i] = {folder, ContainsMasked(*folder, "TEMP", kLettersMask)};
        ++folderCount_;
    }
    lastFolder_ = folder;
    lastFolderTemporary_ = folderSlots_[i].temporary;
    return lastFolderTemporary_;
}

std::size_t FilterTest::FolderSlot(const std::string* folder, std::size_t mask) {
    const auto key = reinterpret_cast<std::uintptr_t>(folder);
    // Drops the four low address bits, which alignment leaves mostly constant, before mixing and
    // masking.
    return static_cast<std::size_t>((key >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

void FilterTest::GrowFolderTable() const {
    std::vector<FolderAnswer> old = std::move(folderSlots_);
    // Starting at 4096 and doubling keeps the size a power of two, which the mask needs.
    folderSlots_.assign(old.empty() ? 4096 : old.size() * 2, FolderAnswer{});
    const std::size_t mask = folderSlots_.size() - 1;
    for (const FolderAnswer& a : old) {
        if (!a.folder) continue;
        std::size_t i = FolderSlot(a.folder, mask);
        while (folderSlots_[i].folder)
            i = (i + 1) & mask;
        folderSlots_[i] = a;
    }
}

bool FilterTest::operator()(const FileInfo& f) const {
    // Records of a drive that is gone never pass, whatever the filter.
    if (f.DriveIndex == Catalogue::kDriveGone) return false;
    if (!letters_[static_cast<unsigned char>(f.DriveLetter)]) return false;
    const TCustomFilter& x = filter_;
    if (x.NameOn && !ContainsMasked(f.Name, namePart_, namePartMask_)) return false;
    if (x.DateOn) {
        const double date = x.DateKind == kFilterCreated ? f.Created : f.Modified;
        // Both bounds are strict: a time equal to DateFrom or DateTo is rejected.
        if (!(x.DateFrom < date && date < x.DateTo)) return false;
    }
    if (x.SizeOn) {
        // Strict as well: at-least with a limit of 1024 rejects a 1024-byte file; any mode other
        // than kFilterAtLeast acts as at-most.
        if (x.SizeMode == kFilterAtLeast ? !(f.Size > x.SizeLimit) : !(f.Size < x.SizeLimit)) return false;
    }
    // A Condition of 0 counts as overwritten.
    if (x.HideOverwritten && f.Condition == 0) return false;
    if (x.HideDamaged && f.Content == ContentState::Damaged) return false;
    if (x.HideTemporary) {
        // The name test runs first; it needs no table and can spare the folder lookup.
        if (NameLooksTemporary(f.Name) || FolderLooksTemporary(f)) return false;
    }
    return true;
}

Catalogue::FilterPredicate FilterTest::Predicate() const {
    // The lambda captures this, so it must not be called after the test is destroyed.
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

CivilDay CivilDayOf(double dateTime) {
    // floor keeps a time of day with its day, also before the epoch: -0.5 gives day -1, not 0.
    return CivilFromDays(static_cast<std::int64_t>(std::floor(dateTime)) + kDateTimeEpoch);
}

std::optional<double> ParseFilterDay(std::string_view text) {
    // Three numbers joined by '-', with nothing before or after; "2024-1-5" is accepted, and
    // "2024--1-05" parses a month of -1, which the range check rejects.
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
    // Gregorian rule: 2000 is a leap year, 2100 is not, so 2100-02-29 is refused.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return {};
    return DayToDateTime(y, m, d);
}

} // namespace dorvane
