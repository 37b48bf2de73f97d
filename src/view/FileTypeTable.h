#pragma once
// The file-type table: named type groups (extensions and an icon number) and the
// categories of the File Types tree, each a list of groups. Read once from an XML
// document (raw-data resource 150); classification then only rewrites the counts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

class Texts;

inline constexpr std::string_view kOtherFilesName = "Other Files";
inline constexpr std::string_view kUncategorizedName = "Uncategorized Files";

// Type codes of the File Types tree, as BuildView reads them.
inline constexpr std::uint32_t kTypeCodeAll = 0;
inline constexpr std::uint32_t kTypeCodeCategoryBase = 0xFF00;
inline constexpr std::uint32_t kTypeCodeCategoryLast = 0xFFEF;
inline constexpr std::uint16_t kTypeIndexOther = 0xFFFF; // no group matched
inline constexpr std::int32_t kOtherFilesGroupNo = 0xFFFE;
inline constexpr std::int32_t kDefaultImageIndex = 64;

// One type group of the table, by group number.
struct TypeGroup {
    std::string name;
    std::vector<std::string> extensions; // upper case, with their dot, each once
    std::int32_t imageIndex = kDefaultImageIndex;
    bool referenced = false; // some category names it
};

// One group as a category lists it.
struct TCategoryGroup {
    std::string Name;
    std::int32_t GroupNo = 0;
    std::int32_t ImageIndex = kDefaultImageIndex;
    std::string Extensions; // ".JPG,.JPEG," ; "," when the group has none
    std::int32_t Count = 0;
};

struct TCategoryInfo {
    std::string Name;
    std::int32_t Count = 0; // group matches counted by the last classification
    std::vector<TCategoryGroup> Groups;
};

class FileTypeTable {
  public:
    // Parses the table document. Whatever cannot be read ends the load silently and
    // keeps what was built; "Uncategorized Files" with its "Other Files" entry always
    // exists afterwards, so classification works even from an empty table. False when
    // the document did not parse.
    bool Load(std::string_view xml);
    // Raw-data resource 150 through the text chain (a translation may replace it).
    bool LoadFromTexts(const Texts& texts);

    const std::vector<TypeGroup>& Groups() const { return groups_; }
    const std::vector<TCategoryInfo>& Categories() const { return categories_; }
    std::vector<TCategoryInfo>& Categories() { return categories_; }

    // Case-insensitive lookups by name; -1 when absent.
    int FindGroup(std::string_view name) const;
    int FindCategory(std::string_view name) const;
    int UncategorizedIndex() const { return FindCategory(kUncategorizedName); }

    // Type codes for the command line: a category's code (0xFF00 + number), or a group's
    // (number + 1; "Other Files" gives 0xFFFF). Nothing when the name is unknown.
    std::optional<std::uint32_t> CategoryTypeCode(std::string_view name) const;
    std::optional<std::uint32_t> GroupTypeCode(std::string_view name) const;
    // Name of the group a record's TypeIndex points at; empty for 0 (not classified).
    std::string_view GroupNameOf(std::uint16_t typeIndex) const;

  private:
    void EnsureUncategorized();

    std::vector<TypeGroup> groups_;
    std::vector<TCategoryInfo> categories_;
};

// ASCII-only case folding shared by the table, the classifier and the filter.
inline char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace dorvane
