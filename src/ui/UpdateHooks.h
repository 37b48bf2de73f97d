#pragma once
// The update check of the main window: started at the window's first showing when the
// interval chosen in the settings has passed, shown through the window's tray balloon,
// a Yes/No question and the small progress window; the day of each check is saved.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "net/UpdateCheck.h"
#include "ui/SendProgress.h"

namespace dorvane {
class Session;
class SettingsStore;
} // namespace dorvane

namespace dorvane::ui {

class Ttool;
struct WebAddresses;

class UpdateHooks final : public QObject {
    Q_OBJECT
  public:
    // setup: tests give their own service, key and folder; otherwise the settings' address,
    // the built-in key and the user's data folder.
    UpdateHooks(Ttool& window, Session& session, std::unique_ptr<net::UpdateCheckSetup> setup = nullptr);
    ~UpdateHooks() override;

    // Today as a day number of the settings (days since 30 December 1899).
    static long Today();
    // Starts a check if one is due (also called at the window's first showing).
    void CheckIfDue();

    net::UpdateCheck& Check() { return *check_; }
    TfmSendProgress* Progress() const { return progress_; }
    // Questions and messages; tests answer them.
    std::function<bool(const QString& text, const QString& caption)> askYesNo;
    std::function<void(const QString& text)> tell;
    // Hands a verified installer over; tests only record it.
    std::function<bool(const std::filesystem::path& file, net::InstallerKind kind)> start;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    net::UpdateCheckHooks MakeHooks();

    Ttool& window_;
    Session& session_;
    std::unique_ptr<net::UpdateCheck> check_;
    QPointer<TfmSendProgress> progress_;
    bool shown_ = false;
};

// The setup of the program itself.
net::UpdateCheckSetup ProgramUpdateSetup(const Session& session, const WebAddresses& addresses);

} // namespace dorvane::ui
