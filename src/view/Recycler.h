#pragma once
// Original names of files found in a recycle-bin folder. The bin keeps a file under a
// generated name and records its original path in an index. Windows 95 to ME ("RECYCLED")
// and 2000/XP ("RECYCLER\<SID>") keep one INFO2 file per folder, the file DcN.ext being
// its record N; Vista and later ("$Recycle.Bin\<SID>") keep one $I file per item, read
// by VistaBinNames.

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

inline constexpr std::string_view kRecycleIndexName = "INFO2";

enum class RecycleBinKind {
    None,
    Info2, // RECYCLED\ or RECYCLER\<SID>\: one INFO2 index for the folder
    Vista, // $RECYCLE.BIN\<SID>\: a $I file beside each $R file
};

// The index as text lines "<number>=<size>,<original path>".
class TRecycler {
  public:
    // Reads an INFO2 file (versions 0, 4 and 5; 280-byte ANSI records or 800-byte records
    // with a UTF-16 path). Anything unreadable leaves the index empty; false then.
    bool Load(std::span<const std::uint8_t> file);
    void Clear() { lines_.clear(); }
    // The original path recorded under number, or empty.
    std::string_view Find(std::string_view number) const;
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

// Gives file the name and folder of path ("C:\Docs\Plan.txt"), keeping the path it had on
// the disk in DiskPath. False, and file unchanged, when path names no file in a folder.
bool ApplyOriginalPath(FileInfo& file, Catalogue& catalogue, std::string_view path);

// The INFO2 names of one scan: the test, the restore and a one-entry cache.
class RecycleBinNames {
  public:
    // Fills bytes with the index file of the folder being restored; false when absent.
    using IndexLoader = std::function<bool(std::vector<std::uint8_t>& bytes)>;

    // Which bin, if any, a folder path such as "C:\RECYCLER\S-1-5-21-...\" is: the first
    // folder below the drive, any case; a Vista bin's files sit one folder further down.
    static RecycleBinKind BinKind(std::string_view folder);
    static bool IsRecycleFolder(std::string_view folder) { return BinKind(folder) == RecycleBinKind::Info2; }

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
