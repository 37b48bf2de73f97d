#pragma once
// The user's filter over the found-file list, and the test BuildView applies with it to
// every record. It lives in memory only and starts cleared.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Catalogue.h"
#include "engine/DateText.h"
#include "volume/DriveInfo.h"

namespace dorvane {

struct FileInfo;

enum FilterDateKind : std::uint8_t { kFilterModified = 0, kFilterCreated = 1 };
enum FilterSizeMode : std::uint8_t { kFilterAtLeast = 0, kFilterAtMost = 1 };

struct TCustomFilter {
    bool NameOn = false;
    std::string NamePart; // the name must contain it, letter case aside
    bool DateOn = false;
    std::uint8_t DateKind = kFilterModified;
    double DateFrom = 0; // midnight of the first day; only later times pass
    double DateTo = 0;   // midnight of the last day; only earlier times pass
    bool SizeOn = false;
    std::uint8_t SizeMode = kFilterAtLeast;
    std::int64_t SizeLimit = 0; // bytes: kilobytes entered times 1024
    bool HideOverwritten = false;
    bool HideTemporary = false;
    bool HideDamaged = false; // hide files whose content check failed

    bool On() const { return NameOn || DateOn || SizeOn || HideOverwritten || HideTemporary || HideDamaged; }
};

// The filter test, prepared once per list build: drive letters and the upper-cased name
// part are taken here, so testing a record allocates nothing.
class FilterTest {
  public:
    FilterTest(const TCustomFilter& filter, const TDriveInfoArray& drives);
    bool operator()(const FileInfo& file) const;
    // For Catalogue::BuildView; the test must outlive the call.
    Catalogue::FilterPredicate Predicate() const;

  private:
    struct FolderAnswer {
        const std::string* folder = nullptr;
        bool temporary = false;
    };
    bool FolderLooksTemporary(const FileInfo& file) const;
    static std::size_t FolderSlot(const std::string* folder, std::size_t mask);
    void GrowFolderTable() const;

    const TCustomFilter& filter_;
    std::array<bool, 256> letters_{};
    std::string namePart_;
    std::string namePartMask_;
    // Not thread-safe: one test serves one list build.
    mutable std::vector<FolderAnswer> folderSlots_;
    mutable std::size_t folderCount_ = 0;
    mutable const std::string* lastFolder_ = nullptr;
    mutable bool lastFolderTemporary_ = false;
};

// Rebuilds the view for a tree node with the filter applied.
void BuildFilteredView(Catalogue& catalogue, std::int32_t folderId, char driveLetter, std::uint32_t typeCode,
                       const TDriveInfoArray& drives, const TCustomFilter& filter);

// Midnight of a day as a record's date-time (days since 1899-12-30).
double DayToDateTime(int year, int month, int day);
// The calendar day of a date-time (its whole days): DayToDateTime turned round.
CivilDay CivilDayOf(double dateTime);
// "YYYY-MM-DD" as a day for the filter; nothing when it is no date or lies before
// 1 January 1980 (the dialog refuses those days too).
std::optional<double> ParseFilterDay(std::string_view text);

} // namespace dorvane
