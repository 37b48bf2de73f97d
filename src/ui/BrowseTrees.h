#pragma once
// Filling the drive, folder and type trees of the main window. Each node carries what
// selecting it shows: its kind and, by kind, a drive index, a folder id or a type code.

#include <QTreeWidget>
#include <cstdint>
#include <vector>

#include "engine/FolderInfo.h"
#include "volume/DriveInfo.h"

namespace dorvane {
class Texts;
struct TypeTreeNode;
} // namespace dorvane

namespace dorvane::ui {

enum class NodeKind : int { Root, Drive, Folder, Type };

inline constexpr int kRoleKind = Qt::UserRole;
inline constexpr int kRoleValue = Qt::UserRole + 1;  // drive index, folder id or type code
inline constexpr int kRoleLetter = Qt::UserRole + 2; // drive letter of drive and folder nodes

NodeKind KindOf(const QTreeWidgetItem* item);

// Root "My Computer", then one node per drive with its check.
void FillDriveTree(QTreeWidget& tree, const TDriveInfoArray& drives, const Texts& texts);
// Shows drive index's Selected on its node.
void ShowDriveCheck(QTreeWidgetItem& node, const DriveInfo& drive);

// Empties the tree down to its root.
QTreeWidgetItem* ResetRoot(QTreeWidget& tree, const Texts& texts);
QTreeWidgetItem* AddDriveNode(QTreeWidgetItem& root, const DriveInfo& drive, std::size_t index);
// folders sorted by ParentId.
void AddFolderSubtree(QTreeWidgetItem& driveNode, const std::vector<FolderInfo>& folders, char letter);

void FillTypeTree(QTreeWidget& tree, const TypeTreeNode& root);

} // namespace dorvane::ui
