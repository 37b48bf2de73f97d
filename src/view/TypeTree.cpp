#include "view/TypeTree.h"

#include <algorithm>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "view/FileTypeClassifier.h"
#include "view/FileTypeTable.h"

namespace dorvane {
namespace {

constexpr int kRootImage = 0;
constexpr int kCategoryImage = 1;

// Tree nodes sort by their text without regard to letter case.
bool TextBefore(const TypeTreeNode& a, const TypeTreeNode& b) {
    const std::size_t n = std::min(a.text.size(), b.text.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiUpper(a.text[i]));
        const auto cb = static_cast<unsigned char>(AsciiUpper(b.text[i]));
        if (ca != cb) return ca < cb;
    }
    return a.text.size() < b.text.size();
}

void SortAll(TypeTreeNode& node) {
    std::stable_sort(node.children.begin(), node.children.end(), TextBefore);
    for (TypeTreeNode& child : node.children)
        SortAll(child);
}

std::string Counted(const std::string& name, std::int32_t count) {
    return name + " (" + std::to_string(count) + ")";
}

} // namespace

TypeTreeNode BuildTypeTree(FileTypeClassifier& classifier, const FileTypeTable& table, Catalogue& catalogue,
                           const Texts& texts) {
    classifier.ClassifyCatalogue(catalogue);
    TypeTreeNode root{texts.Msg(msg::MyComputer), kRootImage, kTypeCodeAll, false, {}};
    const auto& cats = table.Categories();
    for (std::size_t c = 0; c < cats.size(); ++c) {
        const TCategoryInfo& cat = cats[c];
        if (cat.Count <= 0) continue;
        TypeTreeNode node{Counted(cat.Name, cat.Count),
                          kCategoryImage,
                          kTypeCodeCategoryBase + static_cast<std::uint32_t>(c),
                          true,
                          {}};
        for (const TCategoryGroup& e : cat.Groups) {
            if (e.Count <= 0) continue;
            node.children.push_back(TypeTreeNode{Counted(e.Name, e.Count),
                                                 e.ImageIndex + 1,
                                                 (static_cast<std::uint32_t>(e.GroupNo) + 1) & 0xFFFF,
                                                 false,
                                                 {}});
        }
        root.children.push_back(std::move(node));
    }
    SortAll(root);
    return root;
}

} // namespace dorvane
