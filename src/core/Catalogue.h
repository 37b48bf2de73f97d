#pragma once
// The result of the latest scan: every found file and folder, the current view over
// them and the running total of the checked files.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/FileInfo.h"
#include "core/FolderInfo.h"
#include "volume/DriveInfo.h"

namespace dorvane {

class Catalogue {
public:
    Catalogue();
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // --- found files -------------------------------------------------------------
    // Allocates a zeroed record at position Count() for the given drive; it becomes
    // visible once CommitFoundFile() counts it.
    FileInfo& AddFoundFile(std::uint8_t driveIndex, char driveLetter);
    void CommitFoundFile();
    std::size_t Count() const;
    FileInfo& At(std::size_t pos);
    const FileInfo& At(std::size_t pos) const;
    std::size_t Capacity() const; // slots of the file list (grows by 1,000,000)
    // One shared copy of each folder text, so records of a folder cost one pointer.
    SharedText InternFolder(std::string_view folder);

    // --- folders -------------------------------------------------------------------
    std::int32_t RegisterFolder(std::int32_t position, std::int32_t location, const std::string& name,
                                bool deleted, std::int32_t parentId);
    std::vector<FolderInfo>& Folders();
    void ClearFolders();
    // Folder text of a folder id on drive (at most 20 folders), filling its FolderTable.
    std::string FolderPath(DriveInfo& drive, std::int32_t folderId);

    // --- whole catalogue -----------------------------------------------------------
    void ClearCatalogue(TDriveInfoArray& drives);
    // column 0..5 (-1: none), direction 0 ascending state, 1 descending state.
    void SortCatalogue(int column, int direction);

    // --- view and selection --------------------------------------------------------
    using FilterPredicate = std::function<bool(const FileInfo&)>;
    // Rebuilds ViewRows; accept (the user's filter) may be empty. Drives gone or whose
    // letter is no longer in drives are never shown.
    void BuildView(std::int32_t folderId, char driveLetter, std::uint32_t typeCode, const TDriveInfoArray& drives,
                   const FilterPredicate& accept = {});
    // Same arguments as the last BuildView.
    void RebuildView(const TDriveInfoArray& drives, const FilterPredicate& accept = {});
    const std::vector<std::uint32_t>& ViewRows() const;

    void ToggleRow(std::size_t row);
    void SelectAll(bool selected);
    void SelectFolder(std::int32_t folderId, bool selected);
    void ReverseSelection();
    std::int64_t SelectedBytes() const;
    void SetSelectedBytes(std::int64_t bytes);
    bool AllRowsSelected() const;
    // Told after each selection change whether every row is selected.
    std::function<void(bool)> onSelectAllChanged;

    // A drive went away: its records never show again; later drives move down.
    void RemoveDrive(TDriveInfoArray& drives, char letter);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::string ConditionText(int condition, const class Texts& texts);
int ConditionIcon(int condition);
std::string FormatSize(std::int64_t bytes);

} // namespace dorvane
