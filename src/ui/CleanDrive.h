#pragma once
// The clean-drive dialog: one drive of the list, erase all its data or clean its free
// space, on a TCleanThread whose events come back as queued calls. Opened from the main
// window's CLEAN DRIVE link, modal, and destroyed after closing.

#include <QDialog>
#include <QPixmap>
#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

#include "erase/CleanSafety.h"
#include "erase/TCleanThread.h"
#include "ui/CleanDriveRules.h"
#include "volume/DriveInfo.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;

namespace dorvane {
class Session;
}

namespace dorvane::ui {

class Asker;
class DialogAsker;
class StatePictureButton;
class Ttool;

class TfmCleanDrive final : public QDialog {
    Q_OBJECT
  public:
    // asker: the message boxes' stand-in for tests; nullptr for real ones.
    TfmCleanDrive(Ttool& window, Session& session, Asker* asker = nullptr);
    ~TfmCleanDrive() override;

    // Centres over the main window, tells it the dialog shows (code 30) and runs it.
    int ShowModal();

    void tbStartClick(); // "Start Cleaning", or the question whether to stop
    // Escape and the close button do nothing while a run goes on.
    void reject() override;

    QComboBox* cbSelectDrive() const { return drives_; }
    QCheckBox* chkEraseAll() const { return eraseAll_; }
    QCheckBox* chkEraseFree() const { return eraseFree_; }
    StatePictureButton* StartButton() const { return start_; }
    QProgressBar* ProgressBar() const { return bar_; }
    QLabel* ProgressText() const { return progress_; }
    QLabel* MessageLine() const { return message_; }
    bool Running() const { return running_.load(); }
    // The environment the checks use (tests give one where nothing is mounted).
    CleanEnvironment environment;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void DriveChosen(int index);
    void EraseAllToggled();
    void ShowBoxes();
    void Start(CleanChoice choice);
    // The events the run posted since, in order (called by name from the run's thread).
    Q_INVOKABLE void TakeEvents();
    void TakeEvent(const CleanEvent& e);
    void RunEnded();
    QString T(int message, std::string_view arg = {}) const;

    Ttool& window_;
    Session& session_;
    std::unique_ptr<DialogAsker> ownAsker_;
    Asker* asker_;
    std::vector<DriveInfo> driveList_; // the list as it was when the dialog opened
    QPixmap background_;
    QPixmap logo_;
    CleanBoxes boxes_;
    CleanBoxes boxesBefore_; // as they were when the run started
    bool freeAllowed_ = false;
    CleanRequest request_;
    std::atomic<bool> running_{false};
    std::unique_ptr<CleanReport> report_;
    std::unique_ptr<TCleanThread> thread_;
    std::int64_t clusterTotal_ = 0;
    std::int64_t stageTotal_ = 0;

    QComboBox* drives_ = nullptr;
    QCheckBox* eraseAll_ = nullptr;
    QCheckBox* eraseFree_ = nullptr;
    QLabel* progress_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* message_ = nullptr;
    StatePictureButton* start_ = nullptr;
};

} // namespace dorvane::ui
