// The main window's browsing: the drive, folder and type trees, the file list with its
// checks and sorting, the preview, and the target folder box.

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>

#include "app/Session.h"
#include "app/TargetFolder.h"
#include "base/MessageIds.h"
#include "engine/DataSink.h"
#include "ui/BrowseTrees.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/ListClicks.h"
#include "ui/PreviewPane.h"
#include "ui/Ttool.h"

namespace dorvane::ui {

void Ttool::BuildDriveTree(bool refresh) {
    if (refresh) driver_.RefreshDrives();
    FillDriveTree(*driveTree_, session_.drives, session_.texts);
}

void Ttool::CheckImages(const std::vector<std::string>& images) {
    if (images.empty() || Busy()) return;
    for (auto& d : session_.drives) {
        d.Selected = 0;
        for (const auto& image : images)
            if (d.DeviceName == image && !d.Unallocated()) d.Selected = 1;
    }
    FillDriveTree(*driveTree_, session_.drives, session_.texts);
}

void Ttool::DriveNodeClicked(QTreeWidgetItem* item) {
    if (KindOf(item) != NodeKind::Drive || Busy()) return;
    const auto index = static_cast<std::size_t>(item->data(0, kRoleValue).toLongLong());
    if (index >= session_.drives.size()) return;
    DriveInfo& d = session_.drives[index];
    d.Selected = d.Selected ? 0 : 1;
    ShowDriveCheck(*item, d);
}

void Ttool::SetAllDrives(int how) {
    if (Busy()) return;
    for (auto& d : session_.drives)
        d.Selected = how < 0 ? (d.Selected ? 0 : 1) : static_cast<std::uint8_t>(how);
    QTreeWidgetItem* root = driveTree_->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        const auto index = static_cast<std::size_t>(root->child(i)->data(0, kRoleValue).toLongLong());
        if (index < session_.drives.size()) ShowDriveCheck(*root->child(i), session_.drives[index]);
    }
}

void Ttool::FolderNodeChosen(QTreeWidgetItem* item) {
    if (!item || model_->Cleared()) return;
    const char letter = static_cast<char>(item->data(0, kRoleLetter).toInt());
    switch (KindOf(item)) {
    case NodeKind::Drive:
        ShowView(Catalogue::kRootFolderId, letter, 0);
        break;
    case NodeKind::Folder:
        ShowView(item->data(0, kRoleValue).toInt(), letter, 0);
        break;
    default:
        ShowView(0, 0, 0);
        break;
    }
}

void Ttool::TypeNodeChosen(QTreeWidgetItem* item) {
    if (!item || model_->Cleared()) return;
    ShowView(0, 0, static_cast<std::uint32_t>(item->data(0, kRoleValue).toLongLong()));
}

void Ttool::ShowView(std::int32_t folderId, char driveLetter, std::uint32_t typeCode) {
    previewPane_->Clear();
    BuildFilteredView(session_.catalogue, folderId, driveLetter, typeCode, session_.drives, filter_);
    model_->ViewChanged();
    lastClicked_.reset();
    if (model_->rowCount() == 0) lastFocused_.reset();
    list_->FitFillColumn();
    UpdateTotal();
    if (const auto row = list_->FocusedRow()) PreviewRow(*row, hexBox_->isChecked());
}

void Ttool::RebuildView() {
    const Catalogue& c = session_.catalogue;
    ShowView(c.ViewFolderId(), c.ViewDriveLetter(), c.ViewTypeCode());
}

void Ttool::CheckClicked(int row, bool shift) {
    if (row < 0 || model_->Cleared()) return;
    const RowSpan changed = ClickRow(session_.catalogue, static_cast<std::size_t>(row), lastClicked_, shift);
    lastClicked_ = static_cast<std::size_t>(row);
    model_->RowsChanged(static_cast<int>(changed.first), static_cast<int>(changed.last));
    UpdateTotal();
}

void Ttool::UpdateTotal() {
    const std::string text = session_.catalogue.SelectedTotalText(session_.texts);
    total_->setText(QString::fromStdString(text));
    total_->setVisible(!text.empty());
}

void Ttool::SortList(int column, int direction) {
    if (model_->rowCount() == 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    session_.catalogue.SortCatalogue(column, direction);
    RebuildView();
    QApplication::restoreOverrideCursor();
}

void Ttool::SelectionChanged() {
    const auto row = list_->FocusedRow();
    if (!row || !list_->selectionModel()->isRowSelected(*row, {})) return;
    PreviewRow(*row, hexBox_->isChecked());
}

void Ttool::PreviewRow(int row, bool hex) {
    const FileInfo* f = session_.catalogue.RowRecord(static_cast<std::size_t>(row));
    if (!f) return;
    previewPane_->Clear();
    bottom_->setCurrentWidget(previewPane_);
    previewPane_->ShowMessage(T(msg::GeneratingPreview));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    target_.Clear();
    const auto read = [this](const FileInfo& file, DataSink& sink) {
        ScanContext ctx = session_.MakeContext(file.DriveIndex, session_.Reporter());
        return ctx.source ? readers_.Read(ctx, file, sink, false) : kReadDiskOpen;
    };
    int code = kPreviewCorrupt;
    try {
        code = preview_.PreviewFile(*f, read, target_, previewPane_->AvailableWidth(), hex);
    } catch (...) {
        code = kPreviewCorrupt;
    }
    if (code == kPreviewShown) {
        previewPane_->ShowMessage(QString());
        previewPane_->ShowImage(target_.Image());
    } else {
        previewPane_->ShowMessage(T(msg::PreviewResultBase + code));
    }
}

void Ttool::ChangeFileName() {
    const auto row = list_->FocusedRow() ? list_->FocusedRow() : lastFocused_;
    if (!row) return;
    FileInfo* f = session_.catalogue.RowRecord(static_cast<std::size_t>(*row));
    if (!f) return;
    const auto name =
        asker_->Text(T(msg::ChangeFileName), T(msg::EnterNewName), QString::fromStdString(f->Name));
    if (!name || name->trimmed().isEmpty()) return;
    f->Name = name->toStdString();
    model_->RowsChanged(*row, *row);
}

void Ttool::HexToggled(bool on) {
    session_.settings.hexPreview = on;
    SaveSettings();
    const auto row = list_->FocusedRow() ? list_->FocusedRow() : lastFocused_;
    if (row) PreviewRow(*row, on);
}

void Ttool::ApplyTargetRules() {
    const TargetFolderHooks hooks{nullptr, [this](const TProgramSettings&) { SaveSettings(); }};
    const std::string box =
        TargetFolderLostFocus(targetBox_->text().toStdString(), pickedFolder_.toStdString(),
                              session_.settings, session_.texts, *this, hooks);
    targetBox_->setText(QString::fromStdString(box));
}

void Ttool::BrowseTarget() {
    const QString dir = QFileDialog::getExistingDirectory(this, QString(), targetBox_->text());
    if (dir.isEmpty()) return;
    pickedFolder_ = dir;
    targetBox_->setText(dir);
    ApplyTargetRules();
}

void Ttool::OpenTarget() {
    const QString dir = targetBox_->text();
    if (!dir.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

} // namespace dorvane::ui
