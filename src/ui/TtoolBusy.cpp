// The main window's scans and recoveries: the busy states, and the window's side of the
// scan driver, the scan reports and recovery's questions.

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

#include "app/SameDisk.h"
#include "app/Session.h"
#include "base/MessageIds.h"
#include "ui/BrowseTrees.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/LinkBar.h"
#include "ui/PreviewPane.h"
#include "ui/StatusPanel.h"
#include "ui/StepButton.h"
#include "ui/StepButtonState.h"
#include "ui/Ttool.h"
#include "view/TypeTree.h"

namespace dorvane::ui {

// Busy is true while either a scan or a recovery is running. Saving and opening a scan file do not
// count, because they set fileBusy_ instead.
bool Ttool::Busy() const {
    return driver_.Scanning() || recovering_;
}

void Ttool::StartScan() {
    // A recovery blocks scanning completely. A click during a scan becomes a stop request.
    if (recovering_) return;
    if (driver_.Scanning()) {
        // This branch runs when the scan button is pressed again while the scan started below is
        // still running.
        driver_.StartOrStopScan(); // asks the running scan to stop
        return;
    }
    // The code after this line runs once the scan call returns. It selects the root node so the
    // list shows every found record, then reports idle and finishes a close that was put off
    // during the scan.
    driver_.StartOrStopScan();
    // The folder tree's root shows every record.
    if (folderTree_->topLevelItemCount() > 0) {
        folderTree_->setCurrentItem(folderTree_->topLevelItem(0));
        FolderNodeChosen(folderTree_->topLevelItem(0));
    }
    emit BecameIdle();
    // closeEvent sets closeWhenIdle_ when the user agreed to quit during the scan.
    if (closeWhenIdle_) close();
}

void Ttool::RunOneOffScan(OneOffKind kind) {
    if (Busy()) return;
    // This copy is declared before restore so that it outlives restore, which holds a reference to
    // it.
    const TProgramSettings saved = session_.settings;
    ApplyOneOffOptions(session_.settings, kind);
    // The stored settings stay as they were, also when the scan fails.
    struct Restore {
        Ttool& w;
        const TProgramSettings& saved;
        ~Restore() {
            w.session_.settings = saved;
            w.SaveSettings();
        }
    } restore{*this, saved};
    // Busy() was checked above, so this always starts a new scan and never stops a running one.
    StartScan();
}

void Ttool::SetLinksEnabled(bool enabled, bool cleanDriveToo) {
    for (int id : {kLinkWizard, kLinkFilter, kLinkSettings})
        links_->SetLinkEnabled(id, enabled);
    // A recovery passes false here and leaves the clean-drive link as it was. A scan passes true
    // and switches it along with the others.
    if (cleanDriveToo) links_->SetLinkEnabled(kLinkCleanDrive, enabled);
}

void Ttool::EnterBusy() {
    // The scan empties the catalogue a preview may be reading from.
    CancelPreview();
    status_->ShowProgressPanel(true);
    ShowStatusPanel();
    SetLinksEnabled(false, true);
    list_->setEnabled(false);
    list_->SetSelectAllVisible(false);
    previewPane_->Clear();
    recoverButton_->SetState(kStepDisabled);
    nav_->setItemEnabled(0, false);
    nav_->setCurrentIndex(0);
    model_->SetCleared(true);
    lastClicked_.reset();
    // The folder and type trees are emptied here and rebuilt from the scan's reports
    // (AddDriveNode, BuildFolderTree, ScanSucceeded).
    ResetRoot(*folderTree_, session_.texts);
    typeTree_->clear();
    scanButton_->SetState(kStepStop);
    scanButton_->SetCaption(T(msg::StopScan));
    status_->SetStopEnabled(true);
    UpdateTotal();
    // The catalogue is sorted by the list's sort when the scan ends.
    driver_.sortColumn = list_->horizontalHeader()->sortIndicatorSection();
    // The direction is encoded as 0 for ascending and 1 for descending.
    driver_.sortDirection = list_->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder ? 0 : 1;
    // Any column past kSortModified means no sort at the end of the scan.
    if (driver_.sortColumn > kSortModified) driver_.sortColumn = kSortNone;
}

void Ttool::LeaveBusy() {
    // Whether anything was found decides three things: the scan button's look, whether recovery is
    // enabled, and whether the navigation moves to page 2.
    const bool found = session_.catalogue.Count() > 0;
    status_->ShowProgressPanel(false);
    SetLinksEnabled(true, true);
    list_->setEnabled(true);
    list_->SetSelectAllVisible(true);
    nav_->setItemEnabled(0, true);
    scanButton_->SetState(found ? kStepResults : kStepNormal);
    scanButton_->SetCaption(T(msg::StartScan));
    model_->SetCleared(false);
    if (found) {
        recoverButton_->SetState(kStepNormal);
        undeleteAction_->setEnabled(true);
        nav_->setCurrentIndex(2);
    }
    targetBox_->setEnabled(true);
    status_->SetStopEnabled(false);
    BuildDriveTree(false);
}

void Ttool::AddDriveNode(std::size_t index, const DriveInfo& drive) {
    // A drive may be reported before the tree has its root, so the root is created when it is
    // missing.
    if (folderTree_->topLevelItemCount() == 0) ResetRoot(*folderTree_, session_.texts);
    ui::AddDriveNode(*folderTree_->topLevelItem(0), drive, index);
}

void Ttool::BuildFolderTree(std::size_t index, const DriveInfo& drive,
                            const std::vector<FolderInfo>& folders) {
    QTreeWidgetItem* root = folderTree_->topLevelItem(0);
    if (!root) return;
    // This matches the drive node whose kRoleValue equals the drive index. Only the first match
    // gets the folders, and if no node matches, nothing is added.
    for (int i = root->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* node = root->child(i);
        if (node->data(0, kRoleValue).toLongLong() == static_cast<qlonglong>(index)) {
            AddFolderSubtree(*node, folders, drive.Letter);
            return;
        }
    }
}

void Ttool::ScanSucceeded() {
    FillTypeTree(*typeTree_, BuildTypeTree(classifier_, typeTable_, session_.catalogue, session_.texts));
    // The tree is sorted once, after all subtrees are in place, rather than on every insertion.
    folderTree_->sortItems(0, Qt::AscendingOrder);
    if (QTreeWidgetItem* root = folderTree_->topLevelItem(0)) root->setExpanded(true);
    emit ScanSummaryRequested(static_cast<qlonglong>(session_.catalogue.Count()));
}

void Ttool::ShowBalloon(const std::string& title, const std::string& text) {
    if (tray_ && tray_->isVisible() && QSystemTrayIcon::supportsMessages()) {
        tray_->showMessage(QString::fromStdString(title), QString::fromStdString(text));
        return;
    }
    // No tray here: the advice goes to the log, one line each.
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        status_->AddLine(line, static_cast<int>(LogKind::Info));
}

void Ttool::StartRecovery() {
    if (driver_.Scanning()) return;
    // A second press during a recovery only sets the stop flag, which the running recovery polls.
    if (recovering_) {
        session_.stopRequest = true;
        return;
    }
    if (recoverButton_->State() == kStepDisabled) return;
    ApplyTargetRules();
    EnterRecoveryBusy();
    // If the recovery throws, the error is logged and counters stays empty. The window still
    // leaves the busy state but shows no summary.
    const SystemDiskLayout layout;
    std::optional<RecoveryCounters> counters;
    try {
        counters =
            dorvane::StartRecovery(session_, readers_, *this, layout, RecoveryOptions{session_.utcOffset});
    } catch (const std::exception& e) {
        session_.Log(session_.Msg(msg::ErrorWithText, e.what()), LogKind::Error);
    }
    LeaveRecoveryBusy();
    model_->AllRowsChanged();
    UpdateTotal();
    // The summary is skipped when nothing was checked.
    if (counters && counters->Checked > 0)
        emit RecoverySummaryRequested(counters->Written, counters->Failed, counters->RawStreams);
    emit BecameIdle();
    if (closeWhenIdle_) close();
}

void Ttool::EnterRecoveryBusy() {
    // One worker reads the drives at a time.
    CancelPreview();
    SetLinksEnabled(false, false);
    nav_->setItemEnabled(0, false);
    list_->setEnabled(false);
    targetBox_->setEnabled(false);
    browse_->setEnabled(false);
    scanButton_->SetState(kStepDisabled);
    previewPane_->Clear();
    // The stop flag is cleared before a new recovery starts, so that a stop left over from earlier
    // cannot end it immediately.
    session_.stopRequest = false;
    recoverButton_->SetState(kStepStop);
    recoverButton_->SetCaption(T(msg::Stop));
    recovering_ = true;
    status_->SetStopEnabled(true);
}

void Ttool::LeaveRecoveryBusy() {
    SetLinksEnabled(true, false);
    nav_->setItemEnabled(0, true);
    list_->setEnabled(true);
    targetBox_->setEnabled(true);
    browse_->setEnabled(true);
    // After a recovery the catalogue still holds the scan's results, so the scan button always
    // returns to its results state.
    scanButton_->SetState(kStepResults);
    recoverButton_->SetState(kStepNormal);
    recoverButton_->SetCaption(T(msg::RecoverFile));
    undeleteAction_->setText(T(msg::RestoreSelected));
    recovering_ = false;
    status_->SetStopEnabled(false);
}

// --- the session's view ------------------------------------------------------------

void Ttool::LogLine(const std::string& text, LogKind kind, bool box) {
    const QString line = QString::fromStdString(text).trimmed();
    // The message box, when one is requested, is shown before the line is added to the log.
    if (box) asker_->Message(line, QString::fromStdString(session_.texts.ProductName()), kind);
    ShowStatusPanel();
    status_->AddLine(line, static_cast<int>(kind));
}

void Ttool::LogStatus(const std::string& text) {
    // This overwrites the last log line, so repeated status updates take up a single line.
    status_->ReplaceLast(QString::fromStdString(text));
}

void Ttool::SetProgress(int percent) {
    status_->SetProgress(percent);
}

void Ttool::ShowStatusPanel() {
    bottom_->setCurrentWidget(status_);
}

bool Ttool::PreviewShown() const {
    return bottom_->currentWidget() == previewPane_;
}

// --- recovery's prompts --------------------------------------------------------------

bool Ttool::AskYesNo(const std::string& text, const std::string& caption, PromptIcon) {
    return asker_->YesNo(QString::fromStdString(text), QString::fromStdString(caption));
}

void Ttool::Warn(const std::string& text, const std::string& caption) {
    asker_->Message(QString::fromStdString(text), QString::fromStdString(caption), LogKind::Warning);
}

void Ttool::ShowProgressPanel(bool shown) {
    status_->ShowProgressPanel(shown);
}

// The record index is ignored, and every row is refreshed.
void Ttool::RecordChanged(std::size_t) {
    model_->AllRowsChanged();
}

} // namespace dorvane::ui
