#pragma once
// The dialogs of the main window, hooked to its requests: settings, filter, wizard,
// About, the scan and recovery summaries and the exit reminder. Made once where the
// window is assembled; the dialogs that are kept between uses live here.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "ui/Ttool.h"

namespace dorvane {
class Session;
}

namespace dorvane::ui {

class TfmSettings;
class T_filterForm;
class TfSplash;
class TfmWizard;
class TfmScanSummary;
class TfmRecoverSummary;
class TfmReminder;
class TfmCleanDrive;

class DialogHooks final : public QObject {
    Q_OBJECT
  public:
    // splash: the start-up splash window, shown again for About; made on demand when none.
    DialogHooks(Ttool& window, Session& session, TfSplash* splash = nullptr);
    ~DialogHooks() override;

    void ShowSettings();
    void ShowFilter();
    void ShowAbout();
    // Runs the wizard with the queued folders; a finished wizard starts a scan from the
    // delayed-action timer, with the settings put back afterwards. atStart: a cancelled
    // wizard ends the program. True when the wizard was finished.
    bool RunWizard(bool atStart);
    void ShowScanSummary(qlonglong files);
    // rawStreams: encrypted files written as their raw stream, told apart.
    void ShowRecoverySummary(qlonglong written, qlonglong rawStreams = 0);
    ExitAnswer AskReminder();
    // The clean-drive dialog, modal; the window rescans after a run.
    void ShowCleanDrive();

    // Opens the recovery folder in the file browser (tests replace it).
    std::function<void(const QString&)> openFolder;

    TfmSettings* Settings() const { return settings_.get(); }
    T_filterForm* Filter() const { return filter_.get(); }
    TfmWizard* Wizard() const { return wizard_; }
    TfmScanSummary* ScanSummary() const;
    TfmRecoverSummary* RecoverySummary() const;
    TfmReminder* Reminder() const { return reminder_; }
    TfSplash* Splash() const { return splash_; }
    TfmCleanDrive* CleanDrive() const { return cleanDrive_; }

  private:
    // The application came to the front: so do the dialogs that are open.
    void RaiseOpenDialogs();

    Ttool& window_;
    Session& session_;
    TfSplash* splash_;
    std::unique_ptr<TfSplash> ownSplash_;
    std::unique_ptr<TfmSettings> settings_;
    std::unique_ptr<T_filterForm> filter_;
    TfmWizard* wizard_ = nullptr;         // while it runs
    TfmReminder* reminder_ = nullptr;     // while it runs
    TfmCleanDrive* cleanDrive_ = nullptr; // while it runs
    QPointer<TfmScanSummary> scanSummary_;
    QPointer<TfmRecoverSummary> recoverySummary_;
    bool wizardRunning_ = false;
};

} // namespace dorvane::ui
