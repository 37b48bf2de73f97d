// dorvane: the desktop program.

#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "app/Session.h"
#include "app/Settings.h"
#include "app/UserDirs.h"
#include "base/CrashHandler.h"
#include "base/MessageIds.h"
#include "base/VersionText.h"
#include "base/XdgFolders.h"
#include "ui/CommandLine.h"
#include "ui/DeviceWatcher.h"
#include "ui/DialogHooks.h"
#include "ui/GuardedApplication.h"
#include "ui/ProblemReports.h"
#include "ui/QueueKey.h"
#include "ui/SingleInstance.h"
#include "ui/Splash.h"
#include "ui/Ttool.h"
#include "ui/UpdateHooks.h"
#include "ui/WebAddresses.h"

int main(int argc, char** argv) {
    using namespace dorvane;
    // The program name in argv[0] is left out of the arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    // The parser gets a test for whether a path exists, here access with F_OK.
    const ui::StartupOptions options =
        ui::ParseCommandLine(args, [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; });
    // Help and version print and end before any session, window or application object is made.
    if (options.help || options.version) {
        const std::string text = options.help ? ui::CommandLineHelp() : VersionText("dorvane");
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }

    Session session;
    // A translation file named on the command line is opened before the message library is
    // searched for beside the executable.
    if (!options.translationFile.empty()) session.texts.OpenTranslationFile(options.translationFile);
    session.texts.FindMessageLibrary(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath().toStdString(),
                                     "dorvane");
    // Disk images are stored as absolute paths, resolved against the start directory.
    for (const std::string& image : options.images)
        session.driveSources.Images.push_back(
            QFileInfo(QString::fromStdString(image)).absoluteFilePath().toStdString());

    // The crash handler is installed before the application object exists, so a failure during
    // startup is also covered.
    crash::InstallCrashHandler(crash::ProgramCrashSetup("dorvane", session.texts));
    crash::SelfTestFromEnvironment();
    ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(session.texts.ProductName()));
    QApplication::setOrganizationName(QStringLiteral("Velloran"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.velloran.Dorvane"));

    // A second start hands its folders to the running one and ends.
    const SettingsStore store =
        SettingsStore::ForUser(UserEnvironment::FromProcess(), session.Msg(msg::EditionCode));
    ui::SingleInstance instance(ui::SingleInstance::DefaultName());
    // This start's folders are written to the queue under its process id before looking for a
    // running instance. A running instance can then take them, and this start ends.
    ui::WriteQueuedFolders(store.File(), static_cast<long>(::getpid()), options.folders);
    if (instance.HandToRunning()) return 0;
    // Folders this start queued itself are this instance's own.
    for (const std::string& f : ui::TakeQueuedFolders(store.File()))
        session.queuedFolders.push_back(f);
    // Listening starts only after the queue has been emptied. Later starts then reach this
    // instance through QueueAdded.
    instance.Listen();

    // The splash shows while the window is made.
    std::unique_ptr<ui::TfSplash> splash;
    if (!options.noSplash) {
        splash = std::make_unique<ui::TfSplash>(session.texts);
        splash->ShowAtStart();
        // Processing events once lets the splash paint before the slow window construction.
        QApplication::processEvents();
    }

    ui::TtoolOptions windowOptions;
    windowOptions.admin = options.admin;
    ui::Ttool window(session, windowOptions);
    window.CheckImages(session.driveSources.Images);
    ui::DialogHooks dialogs(window, session, splash.get());
    // Created after the window, because it installs an event filter on it and its first check
    // waits for the window's first showing.
    ui::UpdateHooks updates(window, session);
    ui::ProblemReports reports(session, &window, ui::LoadWebAddresses(store.File()).bug);
    // Exceptions caught by the application object go to the problem reports.
    app.onException = [&reports](const std::string& what) { reports.Caught(what); };
    if (splash) splash->MainWindowExists();
    QObject::connect(&instance, &ui::SingleInstance::QueueAdded, &window, &ui::Ttool::TakeQueuedFolders);

    ui::DeviceWatcher devices;
    QObject::connect(&devices, &ui::DeviceWatcher::Arrived, &window, &ui::Ttool::DevicesArrived);
    QObject::connect(&devices, &ui::DeviceWatcher::Removed, &window, &ui::Ttool::DevicesRemoved);
    devices.Start();

    // Started for folders: the wizard comes first, and cancelling it ends the program.
    if (!session.queuedFolders.empty() && !dialogs.RunWizard(true)) return 0;
    window.show();
    // A report left by a crash of the last run is shown once the window is up.
    QTimer::singleShot(0, &window, [&reports] { reports.ShowUnseen(StateFolder() / "crash"); });
    // The wizard opens on its own only for an ordinary run, and only while the settings still ask
    // for it.
    if (session.queuedFolders.empty() && session.settings.launchWizard)
        window.RunDelayed([&dialogs] { dialogs.RunWizard(true); });
    return QApplication::exec();
}
