#pragma once
// The main window: the two step buttons, the link bar, the Drives / Types / Folders
// trees, the found-file list with the target folder, and the status log or the preview
// pane. It is the session's view while the program runs, the scan driver's window and
// recovery's prompts; scans and recoveries run from here with the window handling its
// events all along.

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "app/PreviewWorker.h"
#include "app/Recovery.h"
#include "app/ScanDriver.h"
#include "app/Settings.h"
#include "engine/DataReaders.h"
#include "ui/Asker.h"
#include "ui/OneOffScan.h"
#include "ui/QtPreviewTarget.h"
#include "ui/WebAddresses.h"
#include "view/CustomFilter.h"
#include "view/FileTypeClassifier.h"
#include "view/FileTypeTable.h"
#include "view/PreviewMethods.h"
#include "view/PreviewRequest.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QSystemTrayIcon;
class QToolBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

namespace dorvane {
class Session;
}

namespace dorvane::ui {

class FileListModel;
class FileListView;
class LinkBar;
class PreviewPane;
class StatusPanel;
class StepButton;

// Codes of the window's own messages (the dialogs send them as well).
enum WindowCode : int {
    kCodeRefreshCaptions = 1,
    kCodeStarted = 3,
    kCodeDelayedAction = 5,
    kCodeDelayedActionDue = 6,
    kCodeRescanPrompt = 20,
    kCodeExitReminderShowing = 26,
    kCodeScanSummaryShowing = 27,
    kCodeRecoverySummaryShowing = 28,
    kCodeFilterShowing = 29,
    kCodeCleanDriveShowing = 30,
    kCodeSilentReset = 33,
    kCodeSelectAllBox = 55,
};

enum LinkId : int {
    kLinkWizard,
    kLinkFilter,
    kLinkSettings,
    kLinkUpdate,
    kLinkAbout,
    kLinkHelp,
    kLinkCleanDrive,
    kLinkSaveScan,
    kLinkOpenScan // the last
};

// What the exit reminder answered.
enum class ExitAnswer { KeepOpen, Close, DeepScan, SmartScan };

struct TtoolOptions {
    bool admin = false;
    // Where the settings live; the user's store when empty.
    std::optional<SettingsStore> store;
};

class Ttool final : public QMainWindow, private ScanView, private ScanWindow, private RecoveryPrompts {
    Q_OBJECT
  public:
    Ttool(Session& session, TtoolOptions options, QWidget* parent = nullptr);
    ~Ttool() override;

    // --- used by start-up, the dialogs and tests ------------------------------------
    void SetAsker(Asker* asker); // nullptr: message boxes
    // The exit reminder of the dialogs; without one, closing just closes.
    std::function<ExitAnswer()> exitReminder;
    void PostCode(int code, qlonglong value = 0);
    void StartScan();     // "Start Scan" (or stop the running one)
    void StartRecovery(); // "Recover File" (or stop the running one)
    void RunOneOffScan(OneOffKind kind);
    // Opens an address or folder with the desktop's program for it; when none does, the
    // log and a message say so. Tests replace the opener.
    bool OpenExternal(const QUrl& url);
    std::function<bool(const QUrl&)> opener;
    // A second start handed over its queued folders (in the "Queue" key) and these images:
    // the images are added and checked, the folders offered for a scan, once the window
    // is idle and no dialog is open. Nothing the window holds is closed.
    void TakeHandOver(const QStringList& images);
    // Folders named on a command line ("D:\Photos" or a Linux path inside a mounted
    // volume) as the drives of the list hold them; each is logged with its device or image,
    // and one that no drive holds is left out with a message.
    std::vector<std::string> MapFolders(const std::vector<std::string>& given);
    void ShowView(std::int32_t folderId, char driveLetter, std::uint32_t typeCode);
    // Reads the row's file on the preview thread; the pane shows it when the read is done
    // (a newer request supersedes an older one).
    void PreviewRow(int row, bool hex);
    // A preview is being read, or its result has not been shown yet.
    bool PreviewPending() const;
    void ReadFirstSectors();
    void DevicesArrived(const QStringList& names);
    void DevicesRemoved(const QStringList& names);
    void CheckDeviceRights();
    // Checks exactly the drives of these image files (the "-i" images of the command line).
    void CheckImages(const std::vector<std::string>& images);
    bool Busy() const;
    // Saves what the scan found to a new file the user names (Ctrl+S), or shows a saved
    // scan in its place (Ctrl+O); the file is written or read on a worker.
    void SaveScanFile();
    void OpenScanFile();
    // A saved scan is being written or read.
    bool FileBusy() const { return fileBusy_; }
    // The saved scan shown or last saved; empty after a new scan.
    const QString& ScanFile() const { return scanFile_; }
    // While the clean-drive dialog is open, devices coming and going are not followed.
    bool CleanDriveShowing() const {
        return dialogShowing_[kCodeCleanDriveShowing - kCodeExitReminderShowing];
    }

    // --- for the dialogs ------------------------------------------------------------
    const SettingsStore& Store() const { return store_; }
    void SaveSettings();
    // Categories counted by the last scan's classification.
    const FileTypeTable& TypeTable() const { return typeTable_; }
    // Runs action from the delayed-action countdown (1.2 s from now).
    void RunDelayed(std::function<void()> action);
    // Shows the drives' checks again after another view changed them.
    void RedrawDriveTree() { BuildDriveTree(false); }
    // A tray balloon; the status log where there is no tray.
    void Balloon(const std::string& title, const std::string& text) { ShowBalloon(title, text); }
    // The window is closing for good: no summaries any more.
    bool Closing() const { return closing_ || closeWhenIdle_; }

    // Parts, for tests and screenshots.
    StepButton* ScanButton() const { return scanButton_; }
    StepButton* RecoverButton() const { return recoverButton_; }
    LinkBar* Links() const { return links_; }
    QTreeWidget* DriveTree() const { return driveTree_; }
    QTreeWidget* FolderTree() const { return folderTree_; }
    QTreeWidget* TypeTree() const { return typeTree_; }
    FileListView* List() const { return list_; }
    FileListModel* Model() const { return model_; }
    QLineEdit* TargetBox() const { return targetBox_; }
    QLabel* TotalLabel() const { return total_; }
    QCheckBox* HexBox() const { return hexBox_; }
    StatusPanel* Status() const { return status_; }
    PreviewPane* Preview() const { return previewPane_; }
    QToolBox* Navigation() const { return nav_; }
    bool PreviewShown() const;
    int RescanCountdown() const { return rescanCountdown_; }
    const TCustomFilter& Filter() const { return filter_; }
    TCustomFilter& Filter() { return filter_; }

  signals:
    // Hooks of the dialogs.
    void WizardRequested();
    void FilterRequested();
    void SettingsRequested();
    void AboutRequested();
    void CleanDriveRequested();
    void ScanSummaryRequested(qlonglong files);
    void RecoverySummaryRequested(qlonglong written, qlonglong failed, qlonglong rawStreams);
    // A scan or recovery has ended and the window is idle again.
    void BecameIdle();
    // A second start handed these folders over: offer a scan of them (the wizard).
    void FoldersHandedOver(const std::vector<std::string>& folders);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // ScanView
    void LogLine(const std::string& text, LogKind kind, bool box) override;
    void LogStatus(const std::string& text) override;
    void SetProgress(int percent) override;
    // ScanWindow
    void EnterBusy() override;
    void LeaveBusy() override;
    void AddDriveNode(std::size_t index, const DriveInfo& drive) override;
    void BuildFolderTree(std::size_t index, const DriveInfo& drive,
                         const std::vector<FolderInfo>& folders) override;
    void ScanSucceeded() override;
    void ShowBalloon(const std::string& title, const std::string& text) override;
    // RecoveryPrompts
    bool AskYesNo(const std::string& text, const std::string& caption, PromptIcon icon) override;
    void Warn(const std::string& text, const std::string& caption) override;
    void ShowProgressPanel(bool shown) override;
    void RecordChanged(std::size_t pos) override;

    // Building the window.
    QWidget* BuildHeader();
    QWidget* BuildNavigation();
    QWidget* BuildFilePanel();
    void BuildMenus();
    void BuildTray();
    void RefreshCaptions();
    void LoadSettings();

    // Views and selection.
    void BuildDriveTree(bool refresh);
    // Widens the trees' panel to the longest drive text, up to half the window.
    void FitNavigation();
    void FolderNodeChosen(QTreeWidgetItem* item);
    void TypeNodeChosen(QTreeWidgetItem* item);
    void DriveNodeClicked(QTreeWidgetItem* item);
    void SetAllDrives(int how); // 1 check, 0 uncheck, -1 reverse
    void CheckClicked(int row, bool shift);
    void SelectionChanged();
    void UpdateTotal();
    void SortList(int column, int direction);
    void RebuildView();
    void ChangeFileName();
    void HexToggled(bool on);
    // On this thread: logs what the preview thread met and shows the latest result.
    Q_INVOKABLE void ShowPreviewResult();
    // On this thread: takes what the file worker did (a saved or opened scan).
    Q_INVOKABLE void SavedScanDone();
    void BuildSavedScanActions();
    void EnterFileBusy();
    void LeaveFileBusy();
    void ShowOpenedScan();
    QString WindowTitleText() const;
    // Drops every preview asked for and waits for the preview thread to be idle.
    void CancelPreview();
    void ApplyTargetRules();
    void ShowStatusPanel();

    // Busy states and timers.
    void EnterRecoveryBusy();
    void LeaveRecoveryBusy();
    void SetLinksEnabled(bool enabled, bool cleanDriveToo);
    void Tick();
    void HandleCode(int code, qlonglong value);
    void LinkActivated(int id);
    void OpenTarget();
    void BrowseTarget();
    void RestartAsAdmin();
    // Refreshes the drives and checks those of the devices that arrived.
    void CheckPendingDevices();
    // What a second start handed over, once nothing is in its way.
    void OfferHandOver();

    QString T(int message, std::string_view arg = {}) const;

    Session& session_;
    TtoolOptions options_;
    SettingsStore store_;
    WebAddresses addresses_;
    DataReaders readers_;
    ScanDriver driver_;
    PreviewMethods methods_;
    TPreview preview_;
    QtPreviewTarget target_;
    FileTypeTable typeTable_;
    FileTypeClassifier classifier_;
    TCustomFilter filter_;
    std::unique_ptr<DialogAsker> dialogAsker_;
    Asker* asker_ = nullptr;

    StepButton* scanButton_ = nullptr;
    StepButton* recoverButton_ = nullptr;
    QLabel* step1_ = nullptr;
    QLabel* step2_ = nullptr;
    QLabel* buildLabel_ = nullptr;
    LinkBar* links_ = nullptr;
    QToolBox* nav_ = nullptr;
    QSplitter* navSplit_ = nullptr;
    QTreeWidget* driveTree_ = nullptr;
    QTreeWidget* typeTree_ = nullptr;
    QTreeWidget* folderTree_ = nullptr;
    FileListView* list_ = nullptr;
    FileListModel* model_ = nullptr;
    QLabel* recoverTo_ = nullptr;
    QLineEdit* targetBox_ = nullptr;
    QToolButton* browse_ = nullptr;
    QPushButton* open_ = nullptr;
    QLabel* total_ = nullptr;
    QCheckBox* hexBox_ = nullptr;
    QStackedWidget* bottom_ = nullptr;
    StatusPanel* status_ = nullptr;
    PreviewPane* previewPane_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QAction* undeleteAction_ = nullptr;
    QAction* readSectorAction_ = nullptr;
    QAction* readSectorSeparator_ = nullptr;

    QTimer tick_;
    bool recovering_ = false;
    bool closing_ = false;
    bool closeWhenIdle_ = false;
    bool applyingTarget_ = false;
    int rescanCountdown_ = -1;
    int delayCountdown_ = -1;
    std::function<void()> delayedAction_;
    std::set<std::string> pendingDevices_;                  // devices that arrived and are not checked yet
    std::vector<std::string> handedImages_, handedFolders_; // from a second start, not offered yet
    std::optional<std::size_t> lastClicked_;
    std::optional<int> lastFocused_;
    QString pickedFolder_;
    std::array<bool, 5> dialogShowing_{};

    // What the preview thread read for request serial, handed over under previewMutex_.
    struct PreviewRead {
        std::uint64_t serial = 0;
        int code = 0;
        std::string goneText; // "the drive is no longer there", when it is not
        std::vector<std::uint8_t> content;
        std::string name;
        int width = 0;
        bool hex = false;
        std::vector<std::pair<std::string, LogKind>> lines;
    };
    std::uint64_t previewSerial_ = 0; // of the latest request
    mutable std::mutex previewMutex_;
    std::optional<PreviewRead> previewRead_;

    // What the file worker did, handed over under fileMutex_.
    struct FileJob;
    void ReadSavedScan(const std::shared_ptr<FileJob>& job);
    bool fileBusy_ = false;
    QString scanFile_;
    std::mutex fileMutex_;
    std::shared_ptr<FileJob> fileDone_;
    PreviewWorker fileWorker_; // saves and opens scans, one at a time
    // Last, so it stops (and its jobs stop using this window) before anything else goes.
    PreviewWorker previewWorker_;
};

} // namespace dorvane::ui
