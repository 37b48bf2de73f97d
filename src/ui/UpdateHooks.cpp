/*
 * Connects the program's update check to the main window. The constructor builds the check from a
 * given setup, or from the stored web addresses, and hands it UpdateCheckHooks whose lambdas reach
 * back into this object, the window and the session. The check runs once the window is first shown
 * and an update is due. Through the hooks it shows balloons, questions and a download progress
 * window that is created on demand, saves the day of each completed check, and starts a verified
 * installer. Questions, messages and installer start sit in replaceable std::function members, so
 * tests can answer or record them.
 */
#include "ui/UpdateHooks.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QMessageBox>
#include <QProcess>

#include "app/Session.h"
#include "app/Settings.h"
#include "base/MessageIds.h"
#include "base/XdgFolders.h"
#include "engine/Catalogue.h"
#include "net/UpdateSignature.h"
#include "net/Version.h"
#include "ui/SendProgress.h"
#include "ui/Ttool.h"
#include "ui/WebAddresses.h"

namespace dorvane::ui {

// Collects what a check needs from the running program. The check address is whatever the settings
// hold under "checkurl", which may be empty.
net::UpdateCheckSetup ProgramUpdateSetup(const Session& session, const WebAddresses& addresses) {
    net::UpdateCheckSetup s;
    s.checkAddress = addresses.check;
    s.productId = session.Msg(msg::ProductId);
    s.edition = session.Msg(msg::EditionCode);
    s.currentVersion = DORVANE_VERSION;
    s.dataFolder = DataFolder();
    s.key = net::BuiltInUpdateKey();
    return s;
}

// The three std::function members get working defaults first. MakeHooks only wraps them in lambdas
// that call them later, so a test that replaces them after construction still takes effect.
UpdateHooks::UpdateHooks(Ttool& window, Session& session, std::unique_ptr<net::UpdateCheckSetup> setup)
    : window_(window), session_(session) {
    askYesNo = [this](const QString& text, const QString& caption) {
        // No is the default button, so pressing Enter or dismissing the question counts as a
        // refusal.
        return QMessageBox::question(&window_, caption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    tell = [this](const QString& text) {
        // The message is logged as a warning before the box is shown, so the log keeps it even if
        // the box is never answered.
        session_.Log(text.toStdString(), LogKind::Warning);
        QMessageBox::warning(&window_, QString::fromStdString(session_.texts.ProductName()), text);
    };
    start = [](const std::filesystem::path& file, net::InstallerKind kind) {
        const QString path = QString::fromStdString(file.string());
        // A package goes to the desktop's installer, which asks the user itself.
        if (kind == net::InstallerKind::Debian)
            return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
        // An AppImage is run directly. Any other installer kind returns false without starting a
        // process.
        return kind == net::InstallerKind::AppImage && QProcess::startDetached(path, {});
    };
    // Without a test setup, the check address comes from the window's settings file.
    if (!setup)
        setup = std::make_unique<net::UpdateCheckSetup>(
            ProgramUpdateSetup(session_, LoadWebAddresses(window_.Store().File())));
    check_ = std::make_unique<net::UpdateCheck>(session_.texts, *setup, MakeHooks());
    // Watching the window's events lets the first Show event trigger the due-check (see
    // eventFilter).
    window_.installEventFilter(this);
    // Stopping on aboutToQuit ends a running check while the event loop and window still exist.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { check_->Stop(); });
}

UpdateHooks::~UpdateHooks() {
    window_.removeEventFilter(this);
    check_->Stop();
    // progress_ is a QPointer, so it reads null if the window was already closed, and deleting
    // null does nothing.
    delete progress_.data();
}

long UpdateHooks::Today() {
    // Counts days from the epoch: for 1 January 1900 the result is 2.
    return static_cast<long>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

void UpdateHooks::CheckIfDue() {
    const TProgramSettings& s = session_.settings;
    // UpdateCheckDue decides from the settings' period, the last check day and today's number.
    if (net::UpdateCheckDue(s.updateCheckPeriod, s.lastUpdateCheckDay, Today())) check_->StartCheck();
}

bool UpdateHooks::eventFilter(QObject* watched, QEvent* event) {
    // shown_ makes only the first Show start a check. Later hide/show cycles of the window do not.
    if (watched == &window_ && event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        CheckIfDue();
    }
    // The event is passed on unchanged. The filter only watches.
    return QObject::eventFilter(watched, event);
}

net::UpdateCheckHooks UpdateHooks::MakeHooks() {
    net::UpdateCheckHooks h;
    h.balloon = [this](const std::string& title, const std::string& text) { window_.Balloon(title, text); };
    h.askYesNo = [this](const std::string& text, const std::string& caption) {
        return askYesNo(QString::fromStdString(text), QString::fromStdString(caption));
    };
    // A negative count means the size is not yet known, so only the bare "downloading" text is
    // shown. Otherwise the formatted received size is shown.
    h.progress = [this](std::int64_t received) {
        // The progress window is made lazily on the first report, so a check that downloads
        // nothing never shows it.
        if (!progress_) {
            progress_ = new TfmSendProgress(session_.texts, &window_);
            progress_->show();
        }
        progress_->SetStatus(QString::fromStdString(
            received < 0 ? session_.Msg(msg::Downloading)
                         : session_.Msg(msg::Downloaded, FormatSize(received, session_.texts))));
    };
    // After deletion the QPointer turns null, so a later download creates a fresh window.
    h.closeProgress = [this] { delete progress_.data(); };
    h.checked = [this] {
        // The day is recorded only when the check reports it has run, not when it started. A
        // failed save is ignored, so the next start simply checks again.
        session_.settings.lastUpdateCheckDay = static_cast<std::int32_t>(Today());
        (void)window_.Store().SaveSettings(session_.settings, SettingsGroup::UpdateDate);
    };
    h.tell = [this](const std::string& text) { tell(QString::fromStdString(text)); };
    h.start = [this](const std::filesystem::path& file, net::InstallerKind kind) {
        return start(file, kind);
    };
    // The check can end the program, for example after handing over an installer.
    h.quit = [] { QCoreApplication::quit(); };
    return h;
}

} // namespace dorvane::ui
