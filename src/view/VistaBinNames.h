#pragma once
// Original names of the items of a Vista-and-later recycle bin ($Recycle.Bin\<SID>\): the
// item's data lies in $R<6 chars><ext>, its original path in $I<same 6 chars><ext> of the
// same folder. An emptied bin leaves both deleted; the small $I file usually survives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

struct FileInfo;
class Catalogue;
class ScanContext;

class VistaBinNames {
  public:
    // Reads the bytes of a found or live $I file into out; false when it cannot be read.
    using ItemReader = std::function<bool(const FileInfo& index, std::vector<std::uint8_t>& out)>;

    // Whether name is "$<kind>XXXXXX..." (or "_<kind>..." with its first character lost).
    static bool IsItemName(std::string_view name, char kind);
    // Whether file is a $I file in a Vista bin folder: the live ones are handed to Restore.
    static bool IsIndexInBin(const FileInfo& file);

    // Gives the $R files among catalogue positions first .. end - 1 their original names
    // and folders from the $I files among those records and liveIndexes. A $R file keeps
    // its name when no readable index, or indexes that disagree, belong to it. Returns how
    // many were renamed.
    std::size_t Restore(Catalogue& catalogue, std::size_t first, std::size_t end,
                        std::span<const FileInfo> liveIndexes, const ItemReader& read);

    // The reader through ctx's data readers.
    static ItemReader ReadersOf(ScanContext& ctx);

  private:
    struct Candidate {
        const FileInfo* file;
        int state; // 0 not read yet, 1 read, -1 unreadable
        std::int64_t size;
        std::string path;
    };
    bool Load(Candidate& c, const ItemReader& read);

    std::vector<std::uint8_t> bytes_;
};

} // namespace dorvane
