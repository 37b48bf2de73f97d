#include "ui/DialogHooks.h"

#include "app/Session.h"
#include "ui/FilterForm.h"
#include "ui/SettingsDialog.h"
#include "ui/Ttool.h"

namespace dorvane::ui {

DialogHooks::DialogHooks(Ttool& window, Session& session, TfSplash* splash)
    : window_(window), session_(session), splash_(splash) {
    connect(&window_, &Ttool::SettingsRequested, this, &DialogHooks::ShowSettings);
    connect(&window_, &Ttool::FilterRequested, this, &DialogHooks::ShowFilter);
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
void DialogHooks::RunWizard(bool) {}

} // namespace dorvane::ui
