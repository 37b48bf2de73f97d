#pragma once
// Folder paths of the NTFS Default scan: walks a file's parent records up to the root,
// filling the drive's folder table with every folder met, so each folder record is read
// once per scan.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/FileInfo.h"
#include "engine/FolderInfo.h"
#include "engine/ScanContext.h"

namespace dorvane {

class NtfsVolume;

class NtfsFolders {
  public:
    NtfsFolders(ScanContext& ctx, NtfsVolume& volume);

    // "C:\a\b\" for parent record n: at most the 20 folders nearest to it, under the
    // upper-case drive letter; "Error" when a folder record cannot be read.
    SharedText BuildFolderPath(std::uint32_t n);

  private:
    // Position in the FolderTable of folder n, reading and adding it when new; -1 when
    // its record cannot be read.
    std::int64_t Folder(std::uint32_t n);

    ScanContext& ctx_;
    std::vector<FolderInfo>& table_; // the drive's folder table
    NtfsVolume& volume_;
    std::unordered_map<std::int32_t, std::size_t> index_; // FolderTable position by id
    std::unordered_map<std::uint32_t, SharedText> paths_; // finished paths by parent id
    std::vector<std::uint8_t> record_;
    std::vector<std::size_t> chain_;
    std::string path_;
};

} // namespace dorvane
