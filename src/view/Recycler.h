#pragma once
// Original names of files found in a recycle-bin folder. The bin keeps a file under a
// generated name (D, drive letter, number, extension) and records its original path in
// an index file of that folder. We restore the names of volumes from the NT family
// before version 6.0: folder "RECYCLER", index "INFO2".

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

struct FileInfo;
class Catalogue;

inline constexpr std::string_view kRecycleFolderName = "RECYCLER";
inline constexpr std::string_view kRecycleIndexName = "INFO2";

// The index as text lines "<number>=<size>,<original path>".
class TRecycler {
  public:
    // Reads an index file (280-byte ANSI records or 800-byte records with a UTF-16
    // path). Anything unreadable leaves the index empty; false then.
    bool Load(std::span<const std::uint8_t> file);
    void Clear() { lines_.clear(); }
    // The original path recorded under number, or empty.
    std::string_view Find(std::string_view number) const;
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

// The recycle-bin names of one scan: the test, the restore and a one-entry cache.
class RecycleBinNames {
  public:
    // Fills bytes with the index file of the folder being restored; false when absent.
    using IndexLoader = std::function<bool(std::vector<std::uint8_t>& bytes)>;

    // Folder paths such as "C:\RECYCLER\S-1-5-21-...\": the first folder below the
    // drive, upper-cased, is the recycle folder.
    static bool IsRecycleFolder(std::string_view folder);

    // Gives file its original name and folder from the index of its folder (read at most
    // once per folder, through load). True when renamed.
    bool RestoreName(FileInfo& file, Catalogue& catalogue, const IndexLoader& load);
    void Reset();
    int IndexLoads() const { return loads_; }

  private:
    std::string cachedFolder_;
    std::unique_ptr<TRecycler> recycler_;
    std::vector<std::uint8_t> bytes_;
    int loads_ = 0;
};

} // namespace dorvane
