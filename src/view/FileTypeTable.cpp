/*
 * Loads the file-type table from XML with pugixml into groups (named extension lists with an image
 * index) and categories (named lists of references to groups), and maps names to the type codes
 * the view uses. Load makes two passes over the tree: first every group element outside another
 * group, merged by case-insensitive name, then every category element, which may only reference
 * groups the first pass found. EnsureUncategorized then files each unreferenced group, plus an
 * other-files entry, under the uncategorized category. A group's number is its index in groups_,
 * and its type index is that number plus one. A second load adds to the groups and categories
 * already held.
 */
#include "view/FileTypeTable.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>

#include "base/Texts.h"

namespace dorvane {
namespace {

constexpr int kFileTypesResource = 150;
// The document is a small table; deeper nesting only comes from a damaged replacement.
constexpr int kMaxDepth = 64;

// Only ASCII A–Z in the node name are lowered, so lowerName must be given in lower case or it
// never matches.
bool NameIs(const pugi::xml_node& node, std::string_view lowerName) {
    const char* n = node.name();
    const std::size_t len = std::strlen(n);
    if (len != lowerName.size()) return false;
    for (std::size_t i = 0; i < len; ++i) {
        char c = n[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerName[i]) return false;
    }
    return true;
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

// An integer attribute as the table writes it; -1 when it is not one.
std::int32_t ParseImageIndex(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return -1;
    return value;
}

// Every extension, the last included, is followed by a comma, so searching for "EXT," finds any of
// them: {"JPG", "JPEG"} gives "JPG,JPEG,", and an empty list gives ",".
std::string JoinedExtensions(const TypeGroup& g) {
    std::string joined;
    for (std::size_t i = 0; i < g.extensions.size(); ++i) {
        if (i) joined += ',';
        joined += g.extensions[i];
    }
    joined += ',';
    return joined;
}

template <class Visit>
void WalkElements(const pugi::xml_node& node, int depth, std::string_view stopAt, Visit&& visit) {
    // Elements deeper than this are skipped without an error.
    if (depth > kMaxDepth) return;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // A matching element is visited and not descended into, so a group inside a group is not
        // collected separately by this walk.
        if (NameIs(child, stopAt))
            visit(child);
        else
            WalkElements(child, depth + 1, stopAt, visit);
    }
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

// Linear search, case-insensitive; the first match wins.
int FileTypeTable::FindGroup(std::string_view name) const {
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (EqualsNoCase(groups_[i].name, name)) return static_cast<int>(i);
    return -1;
}

int FileTypeTable::FindCategory(std::string_view name) const {
    for (std::size_t i = 0; i < categories_.size(); ++i)
        if (EqualsNoCase(categories_[i].Name, name)) return static_cast<int>(i);
    return -1;
}

bool FileTypeTable::Load(std::string_view xml) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    const pugi::xml_node root = doc.document_element();
    // On a parse failure nothing is read, but EnsureUncategorized below still runs, so the table
    // always ends with an uncategorized category even when false is returned.
    if (parsed && root) {
        // Groups: every group element outside another group, references included, so
        // the names that categories use come first.
        auto groupPass = [&](const pugi::xml_node& el) {
            const pugi::xml_attribute nameAttr = el.attribute("name");
            // An unnamed group is merged into the other-files group.
            const std::string name = nameAttr ? nameAttr.value() : std::string(kOtherFilesName);
            int no = FindGroup(name);
            // Names are matched case-insensitively, so the first spelling met is the one kept.
            if (no < 0) {
                groups_.push_back(TypeGroup{name, {}, kDefaultImageIndex, false});
                no = static_cast<int>(groups_.size()) - 1;
            }
            TypeGroup& g = groups_[static_cast<std::size_t>(no)];
            for (pugi::xml_node f = el.first_child(); f; f = f.next_sibling()) {
                if (f.type() != pugi::node_element || !NameIs(f, "file")) continue;
                const pugi::xml_attribute ext = f.attribute("extension");
                if (!ext) continue;
                std::string upper = UpperAscii(ext.value());
                bool known = false;
                // Extensions are compared after upper-casing, so "jpg" and "JPG" are stored once.
                for (const std::string& e : g.extensions)
                    known = known || e == upper;
                if (!known) g.extensions.push_back(std::move(upper));
            }
            // The image index is only set once the group has extensions, counting those from
            // earlier elements of the same name; a later element's attribute overwrites it, and an
            // unparsable one sets -1.
            if (!g.extensions.empty())
                if (const pugi::xml_attribute image = el.attribute("imageindex"))
                    g.imageIndex = ParseImageIndex(image.value());
        };
        // If the root itself is a group, the walk is not made, so no other element is read as a
        // group.
        if (NameIs(root, "group"))
            groupPass(root);
        else
            WalkElements(root, 0, "group", groupPass);

        auto categoryPass = [&](const pugi::xml_node& el) {
            const pugi::xml_attribute nameAttr = el.attribute("name");
            // An unnamed category is merged into the uncategorized one.
            const std::string name = nameAttr ? nameAttr.value() : std::string(kUncategorizedName);
            int no = FindCategory(name);
            if (no < 0) {
                categories_.push_back(TCategoryInfo{name, 0, {}});
                no = static_cast<int>(categories_.size()) - 1;
            }
            TCategoryInfo& cat = categories_[static_cast<std::size_t>(no)];
            for (pugi::xml_node ref = el.first_child(); ref; ref = ref.next_sibling()) {
                if (ref.type() != pugi::node_element || !NameIs(ref, "group")) continue;
                const pugi::xml_attribute refName = ref.attribute("name");
                if (!refName) continue;
                const std::string_view groupName = refName.value();
                bool listed = false;
                for (const TCategoryGroup& e : cat.Groups)
                    listed = listed || e.Name == groupName;
                const int groupNo = FindGroup(groupName);
                // Repeated references, compared by exact name, and references to groups the first
                // pass did not find are skipped.
                if (listed || groupNo < 0) continue;
                TypeGroup& g = groups_[static_cast<std::size_t>(groupNo)];
                // A group without extensions shows the default image whatever its imageindex said;
                // the count starts at zero.
                cat.Groups.push_back(TCategoryGroup{std::string(groupName), groupNo,
                                                    g.extensions.empty() ? kDefaultImageIndex : g.imageIndex,
                                                    JoinedExtensions(g), 0});
                // Marking it keeps EnsureUncategorized from filing the group a second time.
                g.referenced = true;
            }
        };
        if (NameIs(root, "category"))
            categoryPass(root);
        else
            WalkElements(root, 0, "category", categoryPass);
    }
    EnsureUncategorized();
    return parsed && root;
}

bool FileTypeTable::LoadFromTexts(const Texts& texts) {
    const std::vector<std::uint8_t> raw = texts.LoadRawData(kFileTypesResource);
    return Load(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

void FileTypeTable::EnsureUncategorized() {
    // Case-insensitive, so a category the document names in another case is reused.
    int no = FindCategory(kUncategorizedName);
    if (no < 0) {
        categories_.push_back(TCategoryInfo{std::string(kUncategorizedName), 0, {}});
        no = static_cast<int>(categories_.size()) - 1;
    }
    TCategoryInfo& cat = categories_[static_cast<std::size_t>(no)];
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        TypeGroup& g = groups_[i];
        if (g.referenced) continue;
        g.referenced = true; // a second load must not list it twice
        cat.Groups.push_back(
            TCategoryGroup{g.name, static_cast<std::int32_t>(i), g.imageIndex, JoinedExtensions(g), 0});
    }
    // The other-files entry is found by exact name and added only once.
    for (const TCategoryGroup& e : cat.Groups)
        if (e.Name == kOtherFilesName) return;
    // Its extension list is only the separator, so it holds no extension.
    cat.Groups.push_back(
        TCategoryGroup{std::string(kOtherFilesName), kOtherFilesGroupNo, kDefaultImageIndex, ",", 0});
}

std::optional<std::uint32_t> FileTypeTable::CategoryTypeCode(std::string_view name) const {
    const int no = FindCategory(name);
    // The code is the base plus the category index; a category whose code would pass
    // kTypeCodeCategoryLast gets none.
    if (no < 0 || kTypeCodeCategoryBase + static_cast<std::uint32_t>(no) > kTypeCodeCategoryLast) return {};
    return kTypeCodeCategoryBase + static_cast<std::uint32_t>(no);
}

std::optional<std::uint32_t> FileTypeTable::GroupTypeCode(std::string_view name) const {
    // Checked before the group list, so this name always maps to kTypeIndexOther, even if a loaded
    // group bears it.
    if (EqualsNoCase(name, kOtherFilesName)) return kTypeIndexOther;
    const int no = FindGroup(name);
    if (no < 0) return {};
    // Plus one, as FileTypeClassifier writes GroupNo + 1 into TypeIndex, leaving 0 free.
    return static_cast<std::uint32_t>(no) + 1;
}

std::string_view FileTypeTable::GroupNameOf(std::uint16_t typeIndex) const {
    // A type index of 0, or one past the groups held, yields an empty name.
    if (typeIndex == 0) return {};
    if (typeIndex == kTypeIndexOther) return kOtherFilesName;
    const std::size_t no = typeIndex - 1u;
    return no < groups_.size() ? std::string_view(groups_[no].name) : std::string_view{};
}

} // namespace dorvane
