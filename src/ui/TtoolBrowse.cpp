// The main window's browsing: the drive, folder and type trees, the file list with its
// checks and sorting, the preview, and the target folder box.

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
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

// With refresh the driver enumerates the drives again before the tree is refilled from
// session_.drives; without it the tree is only redrawn from the list as it stands. Either way the
// trees' panel may then grow to fit the new texts.
void Ttool::BuildDriveTree(bool refresh) {
    if (refresh) driver_.RefreshDrives();
    FillDriveTree(*driveTree_, session_.drives, session_.texts);
    FitNavigation();
}

// The width needed is the drive column plus the frame on both sides, a vertical scroll bar and 8
// pixels. For example, a 300 column, frame 1 and scroll bar 16 need 326; with panes of 200 and 600
// they become 326 and 474, but with a total of 500 the first is held to 250.
void Ttool::FitNavigation() {
    driveTree_->resizeColumnToContents(0);
    const int needed = driveTree_->columnWidth(0) + 2 * driveTree_->frameWidth() +
                       driveTree_->verticalScrollBar()->sizeHint().width() + 8;
    QList<int> sizes = navSplit_->sizes();
    // Only widens: a panel already wide enough, or a splitter without exactly two panes, is left
    // alone.
    if (sizes.size() != 2 || sizes[0] >= needed) return;
    const int total = sizes[0] + sizes[1];
    sizes[0] = std::min(needed, total / 2);
    sizes[1] = total - sizes[0];
    navSplit_->setSizes(sizes);
}

// Replaces the whole selection rather than adding to it: every drive is unchecked first, then only
// those whose device name equals one of the images are checked, and unallocated areas never are.
// An empty list or a busy window changes nothing.
void Ttool::CheckImages(const std::vector<std::string>& images) {
    if (images.empty() || Busy()) return;
    for (auto& d : session_.drives) {
        d.Selected = 0;
        for (const auto& image : images)
            if (d.DeviceName == image && !d.Unallocated()) d.Selected = 1;
    }
    FillDriveTree(*driveTree_, session_.drives, session_.texts);
}

// Toggles one drive's check. The node carries its index into session_.drives, and an index past
// the end is ignored. Only this node is redrawn.
void Ttool::DriveNodeClicked(QTreeWidgetItem* item) {
    if (KindOf(item) != NodeKind::Drive || Busy()) return;
    const auto index = static_cast<std::size_t>(item->data(0, kRoleValue).toLongLong());
    if (index >= session_.drives.size()) return;
    DriveInfo& d = session_.drives[index];
    d.Selected = d.Selected ? 0 : 1;
    ShowDriveCheck(*item, d);
}

// Values 1 and 0 are written to every drive as they are; a negative value flips each drive on its
// own. The checks are then redrawn through the children of the first top-level node, skipping any
// whose stored index is out of range.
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

// A drive node shows its root folder, a folder node shows the folder whose id it carries, and any
// other node shows the view with no folder, letter or type. Nothing happens while the list is
// cleared.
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

// Clears the old preview first, then rebuilds the catalogue's filtered rows and tells the model.
// The shift-click anchor is dropped because its row number belongs to the old rows. The remembered
// focus is dropped only when the new view is empty. Last, the focused row, if any, is previewed.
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

// Shows again the folder, drive and type the catalogue last showed, so a sort keeps the user's
// place.
void Ttool::RebuildView() {
    const Catalogue& c = session_.catalogue;
    ShowView(c.ViewFolderId(), c.ViewDriveLetter(), c.ViewTypeCode());
}

void Ttool::CheckClicked(int row, bool shift) {
    if (row < 0 || model_->Cleared()) return;
    // ClickRow changes the checks (a range from the anchor when shift is held) and returns the
    // span of rows it touched, so only those rows are repainted. This click becomes the anchor for
    // the next one.
    const RowSpan changed = ClickRow(session_.catalogue, static_cast<std::size_t>(row), lastClicked_, shift);
    lastClicked_ = static_cast<std::size_t>(row);
    model_->RowsChanged(static_cast<int>(changed.first), static_cast<int>(changed.last));
    UpdateTotal();
}

void Ttool::UpdateTotal() {
    const std::string text = session_.catalogue.SelectedTotalText(session_.texts);
    total_->setText(QString::fromStdString(text));
    // The label is hidden when nothing is selected and the total text is empty.
    total_->setVisible(!text.empty());
}

// An empty list is not sorted. The wait cursor covers both the sort and the rebuild of the view.
void Ttool::SortList(int column, int direction) {
    if (model_->rowCount() == 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    session_.catalogue.SortCatalogue(column, direction);
    RebuildView();
    QApplication::restoreOverrideCursor();
}

void Ttool::SelectionChanged() {
    const auto row = list_->FocusedRow();
    // Previews only when the focused row is also selected.
    if (!row || !list_->selectionModel()->isRowSelected(*row, {})) return;
    PreviewRow(*row, hexBox_->isChecked());
}

namespace {

// Keeps the lines a preview's read logs on the preview thread, for the window to write.
class KeptLines final : public ScanView {
  public:
    // Keeps each line with its kind for the window to log later. The box flag is dropped, and
    // status and progress are ignored.
    void LogLine(const std::string& text, LogKind kind, bool) override { lines.emplace_back(text, kind); }
    void LogStatus(const std::string&) override {}
    void SetProgress(int) override {}
    std::vector<std::pair<std::string, LogKind>> lines;
};

} // namespace

void Ttool::PreviewRow(int row, bool hex) {
    if (Busy()) return;
    const FileInfo* f = session_.catalogue.RowRecord(static_cast<std::size_t>(row));
    if (!f) return;
    previewPane_->Clear();
    bottom_->setCurrentWidget(previewPane_);
    previewPane_->ShowMessage(T(msg::GeneratingPreview));
    // The thread reads a copy of the record, from the catalogue's own drive taken here.
    session_.DriveOf(f->DriveIndex);
    // Each request gets a higher serial, and ShowPreviewResult drops any result whose serial is no
    // longer the latest.
    const std::uint64_t serial = ++previewSerial_;
    // The pane's width is read here, on the window's thread, and handed to the worker as a value.
    const int width = previewPane_->AvailableWidth();
    previewWorker_.Submit(
        [this, file = *f, serial, width, hex, inputs = session_.Inputs()](const std::atomic<bool>& stop) {
            PreviewRead out;
            out.serial = serial;
            out.name = file.Name;
            out.width = width;
            out.hex = hex;
            KeptLines log;
            const auto read = [&](const FileInfo& record, DataSink& sink) {
                ScanContext ctx = session_.MakeContext(record.DriveIndex, log, inputs, stop);
                // Without a source the read fails as a disk-open error. The drive-gone text is set
                // only when the catalogue marks its drive gone.
                if (!ctx.source) {
                    if (ctx.catalogueDrive && ctx.catalogueDrive->gone)
                        out.goneText = session_.Msg(msg::DriveNoLongerThere, Session::DriveName(ctx.drive));
                    return kReadDiskOpen;
                }
                return readers_.Read(ctx, record, sink, false);
            };
            // Text thrown during the read is logged as an error, and an empty text as an unknown
            // exception.
            out.code = TPreview::ReadContent(file, read, out.content, [&](const std::string& what) {
                log.LogLine(session_.Msg(msg::ErrorWithText,
                                         what.empty() ? session_.Msg(msg::UnknownException) : what),
                            LogKind::Error, false);
            });
            out.lines = std::move(log.lines);
            {
                // One slot holds the result, so a newer result replaces one that has not been
                // shown yet.
                std::lock_guard lock(previewMutex_);
                previewRead_ = std::move(out);
            }
            // By name: Qt makes the event, and nothing of this thread's goes with it.
            QMetaObject::invokeMethod(this, "ShowPreviewResult", Qt::QueuedConnection);
        });
}

bool Ttool::PreviewPending() const {
    if (previewWorker_.Busy()) return true;
    std::lock_guard lock(previewMutex_);
    return previewRead_.has_value();
}

void Ttool::CancelPreview() {
    // The serial is raised before the slot is emptied, so a result posted after the reset still
    // fails the serial check.
    ++previewSerial_;
    previewWorker_.Cancel();
    std::lock_guard lock(previewMutex_);
    previewRead_.reset();
}

void Ttool::ShowPreviewResult() {
    std::optional<PreviewRead> done;
    {
        std::lock_guard lock(previewMutex_);
        // The swap takes the result out and leaves the slot empty in one step under the lock.
        done.swap(previewRead_);
    }
    if (!done || done->serial != previewSerial_ || Busy()) return; // a newer request or a scan came since
    for (const auto& [text, kind] : done->lines)
        session_.Log(text, kind);
    int code = done->code;
    if (code == kPreviewShown) {
        target_.Clear();
        // The extension keeps its dot and comes from the last one: "a.tar.gz" gives ".gz", and a
        // name without a dot gives an empty extension.
        const std::size_t dot = done->name.rfind('.');
        const std::string_view extension =
            dot == std::string::npos ? std::string_view{} : std::string_view(done->name).substr(dot);
        code = preview_.PreviewContent(done->content, extension, target_, done->width, done->hex);
    }
    // The lines above brought the log forward; previewing shows the pane again.
    bottom_->setCurrentWidget(previewPane_);
    if (code == kPreviewShown) {
        previewPane_->ShowMessage(QString());
        previewPane_->ShowImage(target_.Image());
    } else if (!done->goneText.empty()) {
        previewPane_->ShowMessage(QString::fromStdString(done->goneText));
    } else {
        // Any other code picks its message at that offset from PreviewResultBase.
        previewPane_->ShowMessage(T(msg::PreviewResultBase + code));
    }
}

void Ttool::ChangeFileName() {
    // With no focused row, the row last focused is renamed.
    const auto row = list_->FocusedRow() ? list_->FocusedRow() : lastFocused_;
    if (!row) return;
    FileInfo* f = session_.catalogue.RowRecord(static_cast<std::size_t>(*row));
    if (!f) return;
    const auto name =
        asker_->Text(T(msg::ChangeFileName), T(msg::EnterNewName), QString::fromStdString(f->Name));
    // A cancelled question or a name of only spaces keeps the old name. Any other name is stored
    // as typed, spaces included.
    if (!name || name->trimmed().isEmpty()) return;
    f->Name = name->toStdString();
    model_->RowsChanged(*row, *row);
}

void Ttool::HexToggled(bool on) {
    // The setting is saved at once, and the current row is read again in the new mode.
    session_.settings.hexPreview = on;
    SaveSettings();
    const auto row = list_->FocusedRow() ? list_->FocusedRow() : lastFocused_;
    if (row) PreviewRow(*row, on);
}

void Ttool::ApplyTargetRules() {
    // The question's own box takes the focus from the target box, which then asks again:
    // one question per action.
    if (applyingTarget_) return;
    applyingTarget_ = true;
    // Clears the flag on every way out of this method, including an exception.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{applyingTarget_};
    const TargetFolderHooks hooks{nullptr, [this](const TProgramSettings&) { SaveSettings(); }};
    const std::string box =
        TargetFolderLostFocus(targetBox_->text().toStdString(), pickedFolder_.toStdString(),
                              session_.settings, session_.texts, *this, hooks);
    // The box shows whatever folder the rules settled on.
    targetBox_->setText(QString::fromStdString(box));
}

void Ttool::BrowseTarget() {
    const QString dir = QFileDialog::getExistingDirectory(this, QString(), targetBox_->text());
    // A cancelled dialog returns an empty path and changes nothing. Otherwise the chosen folder is
    // kept for the rules as well as shown.
    if (dir.isEmpty()) return;
    pickedFolder_ = dir;
    targetBox_->setText(dir);
    ApplyTargetRules();
}

void Ttool::OpenTarget() {
    const QString dir = targetBox_->text();
    // An empty box opens nothing.
    if (!dir.isEmpty()) OpenExternal(QUrl::fromLocalFile(dir));
}

} // namespace dorvane::ui
