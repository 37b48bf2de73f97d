#pragma once
// The folder tree of one drive as data: each folder of the drive's folder table under
// its parent, starting from the root (id 5). Folders whose parent is not in the table
// do not appear; their files are still listed under the tree's root.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/FolderInfo.h"

namespace dorvane::ui {

struct FolderNode {
    std::size_t entry;  // position in the folder table
    std::size_t parent; // index of the parent node in the result, or kNoParent for the root's children
    static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
};

// folders must be sorted by ParentId. Parents come before their children in the result.
// Every entry appears at most once, so a table whose ids form a loop stays finite.
std::vector<FolderNode> BuildFolderNodes(const std::vector<FolderInfo>& folders);

} // namespace dorvane::ui
