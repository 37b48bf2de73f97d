#pragma once
// Sorts every found file into the type groups and categories of the file-type table
// by its extension, and counts them for the File Types tree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "view/FileTypeTable.h"

namespace dorvane {

class Catalogue;
struct FileInfo;

class FileTypeClassifier {
  public:
    explicit FileTypeClassifier(FileTypeTable& table);

    // Recounts every category and entry over the whole catalogue (every record, whatever
    // the filter or its drive) and writes each record's TypeIndex and Categories.
    void ClassifyCatalogue(Catalogue& catalogue);
    // One record, counting into the table; call ResetCounts() first.
    void Classify(FileInfo& file);
    void ResetCounts();

  private:
    // One match of an extension: the entry Groups[entry] of category `category`.
    struct Match {
        std::uint32_t category;
        std::uint32_t entry;
        std::uint16_t typeIndex;
    };
    struct Span {
        std::uint32_t first;
        std::uint32_t count;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    Span Lookup(std::string_view upperExt);
    void Count(FileInfo& file, const Match* matches, std::uint32_t n);

    FileTypeTable& table_;
    int uncategorized_ = -1;
    int otherEntry_ = -1;
    // Matches of each extension met so far: the table search runs once per extension.
    std::unordered_map<std::string, Span, TextHash, std::equal_to<>> cache_;
    std::vector<Match> matches_;
    std::string ext_; // reused buffer of the upper-cased extension
};

} // namespace dorvane
