#include "ui/DialogHooks.h"

#include <QApplication>

#include "app/Session.h"
#include "ui/FilterForm.h"
#include "ui/SettingsDialog.h"
#include "ui/Ttool.h"
#include "ui/Wizard.h"

namespace dorvane::ui {

DialogHooks::DialogHooks(Ttool& window, Session& session, TfSplash* splash)
    : window_(window), session_(session), splash_(splash) {
    connect(&window_, &Ttool::SettingsRequested, this, &DialogHooks::ShowSettings);
    connect(&window_, &Ttool::FilterRequested, this, &DialogHooks::ShowFilter);
    connect(&window_, &Ttool::WizardRequested, this, [this] { RunWizard(false); });
}

DialogHooks::~DialogHooks() = default;

void DialogHooks::ShowSettings() {
    if (!settings_) settings_ = std::make_unique<TfmSettings>(session_, window_.Store(), &window_);
    settings_->ShowSettings();
}

void DialogHooks::ShowFilter() {
    if (!filter_) filter_ = std::make_unique<T_filterForm>(window_, session_);
    filter_->ShowFilter();
}
void DialogHooks::ShowAbout() {}
bool DialogHooks::RunWizard(bool atStart) {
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
        if (atStart) QApplication::exit(0);
        return false;
    }
    window_.RunDelayed([this, saved] {
        const bool wizardFlag = session_.settings.wizard;
        struct Restore {
            DialogHooks& h;
            const TProgramSettings& saved;
            bool wizardFlag;
            ~Restore() {
                h.session_.settings = saved;
                // The welcome box's choice was the user's own, not the wizard's scan option.
                h.session_.settings.wizard = wizardFlag;
                h.window_.SaveSettings();
            }
        } restore{*this, saved, wizardFlag};
        window_.StartScan();
    });
    return true;
}

} // namespace dorvane::ui
