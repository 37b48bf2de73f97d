/*
 * Builds the QTreeWidget items of the drive, folder and type trees. Every item comes from
 * MakeNode, which stores its NodeKind and a value in item data roles, so the window can read back
 * through KindOf and kRoleValue what a node stands for. Drive and folder nodes also carry a drive
 * letter. The drive tree is built whole by FillDriveTree, or step by step by ResetRoot,
 * AddDriveNode and AddFolderSubtree; the type tree is copied recursively from a TypeTreeNode.
 */
#include "ui/BrowseTrees.h"

#include <cctype>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "ui/Artwork.h"
#include "ui/DriveNodeText.h"
#include "ui/FolderNodes.h"
#include "view/TypeTree.h"

namespace dorvane::ui {

namespace {

QTreeWidgetItem* MakeNode(const QString& text, int icon, NodeKind kind, qlonglong value) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setIcon(0, art::TreeIcon(icon));
    item->setData(0, kRoleKind, static_cast<int>(kind));
    item->setData(0, kRoleValue, value);
    return item;
}

} // namespace

NodeKind KindOf(const QTreeWidgetItem* item) {
    // A null item reads as Root, so callers need not test for null.
    return item ? static_cast<NodeKind>(item->data(0, kRoleKind).toInt()) : NodeKind::Root;
}

QTreeWidgetItem* ResetRoot(QTreeWidget& tree, const Texts& texts) {
    tree.clear();
    auto* root = MakeNode(QString::fromStdString(texts.Msg(msg::MyComputer)), 0, NodeKind::Root, 0);
    tree.addTopLevelItem(root);
    root->setExpanded(true);
    return root;
}

void ShowDriveCheck(QTreeWidgetItem& node, const DriveInfo& drive) {
    node.setCheckState(0, drive.Selected ? Qt::Checked : Qt::Unchecked);
}

void FillDriveTree(QTreeWidget& tree, const TDriveInfoArray& drives, const Texts& texts) {
    QTreeWidgetItem* root = ResetRoot(tree, texts);
    for (std::size_t i = 0; i < drives.size(); ++i) {
        // The node's value is its position in drives.
        auto* node = MakeNode(QString::fromStdString(DriveNodeText(drives[i], texts)), 1, NodeKind::Drive,
                              static_cast<qlonglong>(i));
        ShowDriveCheck(*node, drives[i]);
        // A click anywhere on the node toggles it (the window does); the box alone must not
        // toggle it a second time.
        node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
        root->addChild(node);
    }
    root->setExpanded(true);
}

QTreeWidgetItem* AddDriveNode(QTreeWidgetItem& root, const DriveInfo& drive, std::size_t index) {
    // The letter is upper-cased only for the text, while kRoleLetter keeps it as stored. A letter
    // of '?' shows the drive's caption instead; any other letter gives text such as "C:\".
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive.Letter)));
    const QString text = drive.Letter == '?' ? QString::fromStdString(drive.Caption)
                                             : QStringLiteral("%1:\\").arg(QLatin1Char(letter));
    auto* node = MakeNode(text, 1, NodeKind::Drive, static_cast<qlonglong>(index));
    node->setData(0, kRoleLetter, static_cast<int>(drive.Letter));
    root.addChild(node);
    return node;
}

void AddFolderSubtree(QTreeWidgetItem& driveNode, const std::vector<FolderInfo>& folders, char letter) {
    const std::vector<FolderNode> nodes = BuildFolderNodes(folders);
    std::vector<QTreeWidgetItem*> items(nodes.size(), nullptr);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const FolderInfo& f = folders[nodes[i].entry];
        // Deleted folders get the crossed folder icon 3, and the value is the folder's Id, not its
        // index.
        auto* item = MakeNode(QString::fromStdString(f.Name), f.Deleted ? 3 : 2, NodeKind::Folder, f.Id);
        item->setData(0, kRoleLetter, static_cast<int>(letter));
        // Relies on BuildFolderNodes placing each parent before its children: items[parent] must
        // already be filled here, or it is still null.
        QTreeWidgetItem* parent =
            nodes[i].parent == FolderNode::kNoParent ? &driveNode : items[nodes[i].parent];
        parent->addChild(item);
        items[i] = item;
    }
}

namespace {

void AddTypeChildren(QTreeWidgetItem& parent, const TypeTreeNode& node) {
    for (const TypeTreeNode& child : node.children) {
        // Bold children are shown as folders; the others take their group picture offset by 4,
        // where TreeIcon's type-group icons begin.
        auto* item = MakeNode(QString::fromStdString(child.text), child.bold ? 2 : 4 + child.image,
                              NodeKind::Type, static_cast<qlonglong>(child.data));
        if (child.bold) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
        parent.addChild(item);
        // Recurses once per level, so a deep tree means deeply nested calls.
        AddTypeChildren(*item, child);
    }
}

} // namespace

void FillTypeTree(QTreeWidget& tree, const TypeTreeNode& root) {
    tree.clear();
    auto* top =
        MakeNode(QString::fromStdString(root.text), 0, NodeKind::Type, static_cast<qlonglong>(root.data));
    tree.addTopLevelItem(top);
    AddTypeChildren(*top, root);
    top->setExpanded(true);
}

} // namespace dorvane::ui
