#pragma once
// The File Types tree as data: the desktop program draws it, the command line lists it.

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

class Catalogue;
class FileTypeClassifier;
class FileTypeTable;
class Texts;

struct TypeTreeNode {
    std::string text;   // "Photos and Images (12)"
    int image = 0;      // picture of the tree's image list
    std::uint32_t data; // type code for BuildView
    bool bold = false;  // category nodes
    std::vector<TypeTreeNode> children;
};

// Classifies the catalogue, then builds the tree: the "My Computer" root, one node per
// category with matches, one per group entry with matches below it; every level sorted
// by text.
TypeTreeNode BuildTypeTree(FileTypeClassifier& classifier, const FileTypeTable& table, Catalogue& catalogue,
                           const Texts& texts);

} // namespace dorvane
