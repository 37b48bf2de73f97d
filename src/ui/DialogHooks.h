#pragma once
// The dialogs of the main window, hooked to its requests: settings, filter, wizard,
// About, the scan and recovery summaries and the exit reminder. Made once where the
// window is assembled; the dialogs that are kept between uses live here.

#include <QObject>
#include <memory>

namespace dorvane {
class Session;
}

namespace dorvane::ui {

class Ttool;
class TfmSettings;
class T_filterForm;
class TfSplash;
class TfmWizard;

class DialogHooks final : public QObject {
    Q_OBJECT
  public:
    DialogHooks(Ttool& window, Session& session, TfSplash* splash = nullptr);
    ~DialogHooks() override;

    void ShowSettings();
    void ShowFilter();
    void ShowAbout();
    // Runs the wizard with the queued folders; a finished wizard starts a scan from the
    // delayed-action timer, with the settings put back afterwards. atStart: a cancelled
    // wizard ends the program. True when the wizard was finished.
    bool RunWizard(bool atStart);

    TfmSettings* Settings() const { return settings_.get(); }
    T_filterForm* Filter() const { return filter_.get(); }
    TfmWizard* Wizard() const { return wizard_; }

  private:
    Ttool& window_;
    Session& session_;
    TfSplash* splash_;
    std::unique_ptr<TfmSettings> settings_;
    std::unique_ptr<T_filterForm> filter_;
    TfmWizard* wizard_ = nullptr; // while it runs
    bool wizardRunning_ = false;
};

} // namespace dorvane::ui
