/*
 * Connects the main window's request signals to its dialogs and owns or tracks them. The settings
 * and filter dialogs, and a splash when none was given, are made on first use and kept. The
 * summaries are heap widgets watched through QPointer, which turns null once the widget is
 * deleted. The wizard, reminder and clean-drive dialogs live on the stack, and their raw pointers
 * are set only while they run. RaiseOpenDialogs relies on these pointers when the application
 * becomes active.
 */
#include "ui/DialogHooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "app/Session.h"
#include "app/SummaryTexts.h"
#include "ui/CleanDrive.h"
#include "ui/FilterForm.h"
#include "ui/RecoverSummary.h"
#include "ui/Reminder.h"
#include "ui/ScanSummary.h"
#include "ui/SettingsDialog.h"
#include "ui/Splash.h"
#include "ui/Ttool.h"
#include "ui/Wizard.h"

namespace dorvane::ui {

DialogHooks::DialogHooks(Ttool& window, Session& session, TfSplash* splash)
    : openFolder([](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }),
      window_(window), session_(session), splash_(splash) {
    connect(&window_, &Ttool::SettingsRequested, this, &DialogHooks::ShowSettings);
    connect(&window_, &Ttool::FilterRequested, this, &DialogHooks::ShowFilter);
    connect(&window_, &Ttool::WizardRequested, this, [this] { RunWizard(false); });
    connect(&window_, &Ttool::AboutRequested, this, &DialogHooks::ShowAbout);
    connect(&window_, &Ttool::CleanDriveRequested, this, &DialogHooks::ShowCleanDrive);
    connect(&window_, &Ttool::ScanSummaryRequested, this, &DialogHooks::ShowScanSummary);
    // The recovery signal's middle count is ignored here.
    connect(&window_, &Ttool::RecoverySummaryRequested, this,
            [this](qlonglong written, qlonglong, qlonglong rawStreams) {
                ShowRecoverySummary(written, rawStreams);
            });
    // The destructor clears this callback again, so the window keeps no callback into a destroyed
    // object.
    window_.exitReminder = [this] { return AskReminder(); };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) RaiseOpenDialogs();
    });
}

DialogHooks::~DialogHooks() {
    window_.exitReminder = nullptr;
}

void DialogHooks::ShowSettings() {
    // The busy check is a callback, so it is evaluated when the settings dialog asks, not when the
    // dialog is built.
    if (!settings_)
        settings_ = std::make_unique<TfmSettings>(session_, window_.Store(), &window_,
                                                  [this] { return window_.Busy(); });
    settings_->ShowSettings();
}

void DialogHooks::ShowFilter() {
    if (!filter_) filter_ = std::make_unique<T_filterForm>(window_, session_);
    filter_->ShowFilter();
}
void DialogHooks::ShowAbout() {
    // When no splash was handed in, one is made and owned here; splash_ then points into
    // ownSplash_.
    if (!splash_) {
        ownSplash_ = std::make_unique<TfSplash>(session_.texts);
        splash_ = ownSplash_.get();
    }
    splash_->ShowAbout(&window_);
}

TfmScanSummary* DialogHooks::ScanSummary() const {
    return scanSummary_.data();
}

TfmRecoverSummary* DialogHooks::RecoverySummary() const {
    return recoverySummary_.data();
}

void DialogHooks::ShowScanSummary(qlonglong files) {
    // Nothing is shown for a count of zero or less, or while the window is closing.
    if (files <= 0 || window_.Closing()) return;
    const ScanSummaryCounts counts = CountScanSummary(window_.TypeTable().Categories(), files);
    // Each call makes a new dialog; the previous one is no longer tracked.
    scanSummary_ = new TfmScanSummary(window_, session_.texts, counts);
    scanSummary_->ShowOver();
}

void DialogHooks::ShowRecoverySummary(qlonglong written, qlonglong rawStreams) {
    // Either count alone suffices: written 0 and rawStreams 2 still shows the summary.
    if (written + rawStreams <= 0 || window_.Closing()) return;
    recoverySummary_ =
        new TfmRecoverSummary(window_, session_.texts, written, rawStreams,
                              QString::fromStdString(session_.settings.targetFolder), openFolder);
    recoverySummary_->ShowOver();
}

ExitAnswer DialogHooks::AskReminder() {
    TfmReminder reminder(&window_, session_.texts);
    reminder_ = &reminder;
    // Posts code 1 before the modal Ask and code 0 after it returns, so the window knows the
    // reminder is on screen.
    window_.PostCode(kCodeExitReminderShowing, 1);
    const ExitAnswer answer = reminder.Ask();
    window_.PostCode(kCodeExitReminderShowing, 0);
    reminder_ = nullptr;
    return answer;
}

void DialogHooks::ShowCleanDrive() {
    // Refuses a second dialog, which the nested event loop of ShowModal could otherwise start, and
    // refuses while the window is busy.
    if (window_.Busy() || cleanDrive_) return;
    TfmCleanDrive dialog(window_, session_);
    cleanDrive_ = &dialog;
    dialog.ShowModal();
    // The dialog is destroyed at the end of this scope, so the pointer is cleared first to keep
    // RaiseOpenDialogs off a dead widget.
    cleanDrive_ = nullptr;
}

void DialogHooks::RaiseOpenDialogs() {
    for (QWidget* w : {static_cast<QWidget*>(filter_.get()), static_cast<QWidget*>(cleanDrive_),
                       static_cast<QWidget*>(reminder_), static_cast<QWidget*>(scanSummary_.data()),
                       static_cast<QWidget*>(recoverySummary_.data()), static_cast<QWidget*>(wizard_)})
        if (w && w->isVisible()) w->raise();
}
bool DialogHooks::RunWizard(bool atStart) {
    // wizardRunning_ stops a second wizard from being started inside the first one's event loop.
    if (window_.Busy() || wizardRunning_) return false;
    wizardRunning_ = true;
    // The wizard's settings serve the scan it starts; the earlier ones come back after it.
    const TProgramSettings saved = session_.settings;
    bool finished = false;
    {
        TfmWizard wizard(session_, window_.Store(), &window_, session_.queuedFolders,
                         [this] { window_.RedrawDriveTree(); });
        wizard_ = &wizard;
        finished = wizard.Run();
        wizard_ = nullptr;
    }
    wizardRunning_ = false;
    if (!finished) {
        // A wizard cancelled at program start quits the application with exit code 0.
        if (atStart) QApplication::exit(0);
        return false;
    }
    // saved is captured by value, so the settings copy outlives this call until the delayed action
    // runs.
    window_.RunDelayed([this, saved] {
        // The launchWizard value is read when the delayed action runs, so it survives the restore
        // below.
        const bool wizardFlag = session_.settings.launchWizard;
        struct Restore {
            DialogHooks& h;
            const TProgramSettings& saved;
            bool wizardFlag;
            // As a destructor, the restore runs after StartScan returns, and also if it throws.
            ~Restore() {
                h.session_.settings = saved;
                // The welcome box's choice was the user's own, not the wizard's scan option.
                h.session_.settings.launchWizard = wizardFlag;
                h.window_.SaveSettings();
            }
        } restore{*this, saved, wizardFlag};
        window_.StartScan();
    });
    return true;
}

} // namespace dorvane::ui
