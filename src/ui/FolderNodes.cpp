/*
 * Lays the folder table out as a tree, breadth first from the root id, finding each parent's
 * children with a binary search on ParentId.
 */
#include "ui/FolderNodes.h"

#include <algorithm>

#include "engine/Catalogue.h"

namespace dorvane::ui {

std::vector<FolderNode> BuildFolderNodes(const std::vector<FolderInfo>& folders) {
    std::vector<FolderNode> nodes;
    std::vector<bool> placed(folders.size(), false);
    // Breadth first over (parent id, node index); no recursion, whatever the depth.
    struct Pending {
        std::int32_t id;
        std::size_t node;
    };
    std::vector<Pending> queue{{Catalogue::kRootFolderId, FolderNode::kNoParent}};
    for (std::size_t q = 0; q < queue.size(); ++q) {
        // p is copied because push_back below can reallocate the queue; the queue grows while it
        // is walked, so the loop reads it by index.
        const Pending p = queue[q];
        const auto lower =
            std::lower_bound(folders.begin(), folders.end(), p.id,
                             [](const FolderInfo& f, std::int32_t id) { return f.ParentId < id; });
        for (auto it = lower; it != folders.end() && it->ParentId == p.id; ++it) {
            const auto entry = static_cast<std::size_t>(it - folders.begin());
            // placed keeps each entry to one node even if ids repeat or loop. The root's own
            // entry, if it is listed under itself, is not made a child.
            if (placed[entry] || it->Id == Catalogue::kRootFolderId) continue;
            placed[entry] = true;
            nodes.push_back({entry, p.node});
            queue.push_back({it->Id, nodes.size() - 1});
        }
    }
    return nodes;
}

} // namespace dorvane::ui
