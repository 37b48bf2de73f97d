#pragma once
// The result of the latest scan: every found file and folder, the current view over
// them and the running total of the checked files.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CatalogueDrive.h"
#include "engine/FileInfo.h"
#include "engine/FolderInfo.h"
#include "volume/DriveInfo.h"

namespace dorvane {

class Texts;

// Sort columns of the file list; kSortNone leaves the catalogue in scan order.
enum SortColumn : int {
    kSortNone = -1,
    kSortName = 0,
    kSortPath = 1,
    kSortStatus = 2,
    kSortSize = 3,
    kSortCreated = 4,
    kSortModified = 5,
};

class Catalogue {
  public:
    static constexpr std::size_t kFileGrowth = 1'000'000;
    static constexpr int kFolderPathSteps = 20;
    static constexpr std::int32_t kRootFolderId = 5;
    static constexpr std::uint8_t kDriveGone = 255;

    Catalogue();
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // --- found files -------------------------------------------------------------
    // Allocates a zeroed record at position Count() for the given drive; it becomes
    // visible once CommitFoundFile() counts it. Calling it again before the commit
    // hands out the same slot, emptied.
    FileInfo& AddFoundFile(std::uint8_t driveIndex, char driveLetter);
    void CommitFoundFile();
    std::size_t Count() const;
    FileInfo& At(std::size_t pos);
    const FileInfo& At(std::size_t pos) const;
    std::size_t Capacity() const; // slots of the file list (grows by 1,000,000)
    // One shared copy of each folder text, so records of a folder cost one pointer.
    SharedText InternFolder(std::string_view folder);

    // --- folders -------------------------------------------------------------------
    // Appends a folder with Id = position + 5 (callers pass the folder count) and
    // returns the id.
    std::int32_t RegisterFolder(std::int32_t position, std::int32_t location, const std::string& name,
                                bool deleted, std::int32_t parentId);
    std::vector<FolderInfo>& Folders();
    void ClearFolders();
    // The folders of drive driveIndex that paths and the folder tree were built from.
    std::vector<FolderInfo>& FolderTable(std::size_t driveIndex);
    // Folder text of a folder id on drive (at most 20 folders), filling its folder table.
    std::string FolderPath(const DriveInfo& drive, std::size_t driveIndex, std::int32_t folderId);

    // --- drives of the found files ----------------------------------------------------
    // The drive a record's DriveIndex names; null when none was taken in.
    std::shared_ptr<CatalogueDrive> Drive(std::size_t index) const;
    // Takes in a copy of a drive-list entry as drive index (replacing any before it).
    std::shared_ptr<CatalogueDrive> TakeDrive(std::size_t index, const DriveInfo& listed);
    bool DriveGone(std::size_t index) const;
    // After the drive list was read again: a drive it no longer holds is gone, and so are
    // its records in every view. Safe while a scan or a recovery reads the drive.
    void RemoveDrive(const TDriveInfoArray& listed);

    // --- whole catalogue -----------------------------------------------------------
    // Also lets go of the drives; a worker still reading one keeps its copy.
    void ClearCatalogue();
    // column 0..5 (-1: none), direction 0 ascending state, 1 descending state.
    void SortCatalogue(int column, int direction);

    // --- view and selection --------------------------------------------------------
    using FilterPredicate = std::function<bool(const FileInfo&)>;
    // Rebuilds ViewRows; accept (the user's filter) may be empty. Records of a drive that
    // is gone, or whose letter is no longer in drives, are never shown.
    void BuildView(std::int32_t folderId, char driveLetter, std::uint32_t typeCode,
                   const TDriveInfoArray& drives, const FilterPredicate& accept = {});
    // Same arguments as the last BuildView.
    void RebuildView(const TDriveInfoArray& drives, const FilterPredicate& accept = {});
    const std::vector<std::uint32_t>& ViewRows() const;
    // Record shown at row r of the view; nullptr when r is out of range.
    FileInfo* RowRecord(std::size_t row);
    std::int32_t ViewFolderId() const;
    char ViewDriveLetter() const;
    std::uint32_t ViewTypeCode() const;

    void ToggleRow(std::size_t row);
    void SelectAll(bool selected);
    void SelectFolder(std::int32_t folderId, bool selected); // folderId 0: every row
    void ReverseSelection();
    std::int64_t SelectedBytes() const;
    // Sets the total; like every selection step, a total not above 0 becomes 0.
    void SetSelectedBytes(std::int64_t bytes);
    bool AllRowsSelected() const;
    // "Total file size: <b>%s</b>" for the checked files; empty while the total is hidden.
    std::string SelectedTotalText(const Texts& texts) const;
    // Told after each selection change and each view build whether every row is selected.
    std::function<void(bool)> onSelectAllChanged;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::string ConditionText(int condition, const Texts& texts);
int ConditionIcon(int condition);
// " b", " Kb", " Mb" sizes with the built-in unit texts; the second form translates them.
std::string FormatSize(std::int64_t bytes);
std::string FormatSize(std::int64_t bytes, const Texts& texts);

} // namespace dorvane
