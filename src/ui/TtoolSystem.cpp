// The main window and the world around it: closing, the timer and the window's own
// messages, the links, storage devices coming and going, folders handed over by a
// second start, device rights and the boot-sector diagnostic.

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <unistd.h>

#include "app/QueuedFolder.h"
#include "app/ScanThread.h"
#include "app/Session.h"
#include "app/TargetFolder.h"
#include "base/MessageIds.h"
#include "ui/BrowseTrees.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/QueueKey.h"
#include "ui/Ttool.h"
#include "view/TextDump.h"
#include "volume/DriveSource.h"

namespace dorvane::ui {

namespace {

// These are counted in Tick calls. The rescan countdown only advances while the window is idle.
constexpr int kRescanTicks = 15;  // 1.5 s
constexpr int kDelayedTicks = 12; // 1.2 s
// This many bytes are read from offset 0 of each selected drive by ReadFirstSectors.
constexpr std::size_t kBootSectorBytes = 512;
// Where the package puts the program and the policy that lets pkexec start it.
constexpr const char* kInstalledProgram = "/usr/bin/dorvane";
// RestartAsAdmin calls pkexec directly only when the running program is kInstalledProgram and this
// file exists.
constexpr const char* kPolicyFile = "/usr/share/polkit-1/actions/io.github.velloran.Dorvane.policy";

bool SameDevice(const DriveInfo& d, const std::string& name) {
    // For example, the name "sdb" matches a drive whose DeviceName or PhysicalPath is "/dev/sdb".
    const std::string dev = "/dev/" + name;
    return d.DeviceName == dev || d.PhysicalPath == dev;
}

} // namespace

void Ttool::PostCode(int code, qlonglong value) {
    // The call is queued, so HandleCode runs after the current event is finished, even when
    // PostCode is called from inside HandleCode.
    QMetaObject::invokeMethod(
        this, [this, code, value] { HandleCode(code, value); }, Qt::QueuedConnection);
}

void Ttool::HandleCode(int code, qlonglong value) {
    switch (code) {
    case kCodeRefreshCaptions:
        RefreshCaptions();
        if (!Busy()) RebuildView();
        break;
    case kCodeStarted:
        session_.Log(session_.Msg(
            msg::ApplicationStarted,
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString()));
        CheckDeviceRights();
        break;
    case kCodeDelayedAction:
        // This only arms the countdown. Tick posts kCodeDelayedActionDue when it reaches zero.
        delayCountdown_ = kDelayedTicks;
        break;
    case kCodeDelayedActionDue:
        if (delayedAction_) {
            // The action is moved out and the member cleared before the call, so an action that
            // calls RunDelayed again leaves its new action in place.
            auto action = std::move(delayedAction_);
            delayedAction_ = nullptr;
            action();
        }
        break;
    case kCodeRescanPrompt:
        if (asker_->YesNo(T(msg::NewDeviceQuestion), T(msg::NewDeviceCaption))) {
            // The pending devices are cleared whatever the answer. Answering No drops them without
            // selecting them.
            CheckPendingDevices();
            StartScan();
        }
        pendingDevices_.clear();
        break;
    case kCodeExitReminderShowing:
    case kCodeScanSummaryShowing:
    case kCodeRecoverySummaryShowing:
    case kCodeFilterShowing:
    case kCodeCleanDriveShowing:
        // Each slot is the code's offset from kCodeExitReminderShowing. A nonzero value means the
        // dialog is shown.
        dialogShowing_[static_cast<std::size_t>(code - kCodeExitReminderShowing)] = value != 0;
        break;
    case kCodeSilentReset:
        // These flags only hold for the duration of the StartScan call.
        session_.silentReset = true;
        session_.quiet = true;
        StartScan();
        session_.quiet = false;
        session_.silentReset = false;
        break;
    case kCodeSelectAllBox:
        // Only the value 1 checks the box. Any other value unchecks it.
        list_->SetSelectAllChecked(value == 1);
        break;
    default:
        break;
    }
}

void Ttool::RunDelayed(std::function<void()> action) {
    delayedAction_ = std::move(action);
    PostCode(kCodeDelayedAction);
}

void Ttool::Tick() {
    // The countdown stops while busy and continues afterwards. Setting it to -1 after zero makes
    // sure the prompt is posted only once. For example, with 15 ticks the question comes on the
    // fifteenth idle tick.
    if (rescanCountdown_ > 0 && !Busy() && --rescanCountdown_ == 0) {
        rescanCountdown_ = -1;
        PostCode(kCodeRescanPrompt);
    }
    // Handovers that had to wait because of a scan or a dialog are offered again on each tick.
    if (!handedImages_.empty() || !handedFolders_.empty()) OfferHandOver();
    // Unlike the rescan countdown, this one runs even while busy.
    if (delayCountdown_ > 0 && --delayCountdown_ == 0) {
        delayCountdown_ = -1;
        PostCode(kCodeDelayedActionDue);
    }
}

void Ttool::closeEvent(QCloseEvent* event) {
    // closing_ is set by an earlier accepted close or by RestartAsAdmin, so that close goes
    // through without any question.
    if (closing_) {
        event->accept();
        return;
    }
    const QString caption = T(msg::CancelOperationCaption);
    if (driver_.Scanning() || recovering_) {
        const QString question = driver_.Scanning() ? T(msg::ExitDuringScan) : T(msg::ExitDuringRecovery);
        // Once the user has agreed, a further close request does not ask again. StartScan and
        // StartRecovery call close() when they finish.
        if (closeWhenIdle_ || asker_->YesNo(question, caption)) {
            // The running scan or recovery unwinds first; the window closes when it is idle.
            closeWhenIdle_ = true;
            session_.stopRequest = true;
        }
        event->ignore();
        return;
    }
    // The user already said Yes to cancelling the work: that was the answer to quitting.
    if (!closeWhenIdle_ && !session_.settings.disableExitPopup && exitReminder) {
        const ExitAnswer answer = exitReminder();
        switch (answer) {
        case ExitAnswer::KeepOpen:
            event->ignore();
            return;
        case ExitAnswer::DeepScan:
        case ExitAnswer::SmartScan: {
            const OneOffKind kind =
                answer == ExitAnswer::DeepScan ? OneOffKind::DeepScan : OneOffKind::SmartScan;
            // The close event is refused and the scan starts only after kDelayedTicks, once this
            // event handler has returned.
            RunDelayed([this, kind] { RunOneOffScan(kind); });
            event->ignore();
            return;
        }
        case ExitAnswer::Close:
            break;
        }
    }
    closing_ = true;
    session_.stopRequest = true;
    ApplyTargetRules();
    event->accept();
}

void Ttool::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
}

void Ttool::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The splitter has its real sizes once the window is laid out.
    QTimer::singleShot(0, this, &Ttool::FitNavigation);
}

void Ttool::LinkActivated(int id) {
    const std::string version = DORVANE_VERSION;
    switch (id) {
    case kLinkWizard:
        emit WizardRequested();
        break;
    case kLinkFilter:
        emit FilterRequested();
        break;
    case kLinkSettings:
        emit SettingsRequested();
        break;
    case kLinkUpdate: {
        // The update address is given a count of days up to today.
        const long day = static_cast<long>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
        OpenExternal(QUrl(
            QString::fromStdString(UpdateAddress(addresses_, version, session_.Msg(msg::ProductId), day))));
        break;
    }
    case kLinkAbout:
        emit AboutRequested();
        break;
    case kLinkHelp: {
        const QString local =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dv-help.chm"));
        // A help file in the program's own directory takes precedence over the online help
        // address.
        if (QFileInfo::exists(local))
            OpenExternal(QUrl::fromLocalFile(local));
        else
            OpenExternal(QUrl(
                QString::fromStdString(HelpAddress(addresses_, version, session_.settings.launchWizard))));
        break;
    }
    case kLinkSaveScan:
        SaveScanFile();
        break;
    case kLinkOpenScan:
        OpenScanFile();
        break;
    case kLinkCleanDrive:
        emit CleanDriveRequested();
        break;
    default:
        break;
    }
}

bool Ttool::OpenExternal(const QUrl& url) {
    // When the opener hook is set, it replaces QDesktopServices. A failure is logged and shown in
    // a box.
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    if (!opened)
        session_.Log(session_.Msg(msg::OpenFailed, url.toDisplayString(QUrl::PreferLocalFile).toStdString()),
                     LogKind::Warning, true);
    return opened;
}

void Ttool::DevicesArrived(const QStringList& names) {
    // While that dialog is open, arrivals are ignored completely: they are neither logged nor
    // queued.
    if (CleanDriveShowing()) return; // the erase works on a drive list of its own
    for (const QString& n : names) {
        session_.Log(session_.Msg(msg::DriveConnected, n.toStdString()));
        pendingDevices_.insert(n.toStdString());
    }
    // If nothing has been found yet and the window is idle, the new devices are selected right
    // away without asking. Otherwise each arrival restarts the countdown to the rescan question.
    if (session_.catalogue.Count() == 0 && !Busy()) {
        CheckPendingDevices();
        return;
    }
    rescanCountdown_ = kRescanTicks;
}

void Ttool::CheckPendingDevices() {
    driver_.RefreshDrives();
    for (auto& d : session_.drives)
        for (const auto& name : pendingDevices_)
            if (SameDevice(d, name)) d.Selected = 1;
    pendingDevices_.clear();
    BuildDriveTree(false);
}

void Ttool::DevicesRemoved(const QStringList& names) {
    if (CleanDriveShowing()) return;
    for (const QString& n : names) {
        session_.Log(session_.Msg(msg::DriveRemoved, n.toStdString()));
        // A device that leaves before the prompt is dropped from the pending set, so the prompt
        // never selects it.
        pendingDevices_.erase(n.toStdString());
    }
    // A scan or recovery reads its own copy of the drives, never the list, so the list is
    // read again at once; the catalogue's drives that left it are marked gone and their
    // files leave every view.
    driver_.RefreshDrives();
    BuildDriveTree(false);
    // A cleared list stays cleared until the scan that cleared it fills it again.
    if (!model_->Cleared()) RebuildView();
}

void Ttool::TakeHandOver(const QStringList& images) {
    // Folders queued by a second start are read from the store file, and images come as arguments.
    // Both wait in members until OfferHandOver can use them.
    for (const std::string& f : ui::TakeQueuedFolders(store_.File()))
        handedFolders_.push_back(f);
    for (const QString& image : images)
        handedImages_.push_back(image.toStdString());
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    OfferHandOver();
}

void Ttool::OfferHandOver() {
    if (handedImages_.empty() && handedFolders_.empty()) return;
    // A scan, a recovery or an open dialog goes on undisturbed; the tick asks again.
    if (Busy() || QApplication::activeModalWidget()) return;
    const std::vector<std::string> images = std::move(handedImages_);
    const std::vector<std::string> given = std::move(handedFolders_);
    // A moved-from vector has unspecified contents, so the members are cleared explicitly before
    // new handovers can collect in them.
    handedImages_.clear();
    handedFolders_.clear();
    if (!images.empty()) {
        for (const std::string& image : images) {
            session_.driveSources.AddImage(image);
            session_.Log(session_.Msg(msg::DriveConnected, image));
        }
        // The image sources are added before the drive list is refreshed, so the refreshed list
        // includes them.
        driver_.RefreshDrives();
        CheckImages(images);
    }
    const std::vector<std::string> folders = MapFolders(given);
    if (!folders.empty()) emit FoldersHandedOver(folders);
}

std::vector<std::string> Ttool::MapFolders(const std::vector<std::string>& given) {
    std::vector<std::string> folders;
    for (const std::string& g : given) {
        const QueuedFolder q = MapQueuedFolder(g, session_.drives);
        // A folder that maps to no drive is warned about in a box and left out.
        if (q.folder.empty()) {
            session_.Log(session_.Msg(msg::FolderOnNoDrive, g), LogKind::Warning, true);
            continue;
        }
        // The letter is this program's own: the line names the path and device too.
        std::string where = q.folder;
        // For example, a given "/media/x" mapped to folder F on drive "sdb1" logs "F = /media/x
        // (sdb1)". A given path that is not absolute only adds the drive part.
        if (!g.empty() && g[0] == '/') where += " = " + g;
        if (!q.drive.empty()) where += " (" + q.drive + ")";
        session_.Log(session_.Msg(msg::FolderToScan, where));
        folders.push_back(q.folder);
    }
    return folders;
}

void Ttool::CheckDeviceRights() {
    // The check is skipped when running as root or when device sources are switched off.
    if (::geteuid() == 0 || !session_.driveSources.Devices) return;
    bool anyDevice = false;
    for (const auto& d : session_.drives) {
        // Unallocated entries are checked through their physical device instead of a partition.
        const std::string& path = d.Unallocated() ? d.PhysicalPath : d.DeviceName;
        // Paths outside /dev, such as image files, do not count as devices.
        if (path.rfind("/dev/", 0) != 0) continue;
        anyDevice = true;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return; // one readable device is enough
        }
    }
    // The warning appears only when at least one device exists and none of them could be opened.
    if (!anyDevice) return;
    session_.Log(session_.Msg(msg::NoDeviceRights), LogKind::Warning);
    // The restart is offered only when pkexec can be found on the PATH.
    if (!QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty() &&
        asker_->YesNo(T(msg::RestartAsAdmin), T(msg::AdminRightsCaption)))
        RestartAsAdmin();
}

void Ttool::RestartAsAdmin() {
    QStringList args{QCoreApplication::applicationFilePath()};
    // The argument list is the program path followed by the original arguments without argv[0].
    args << QCoreApplication::arguments().mid(1);
    // The installed program has a policy of its own: its prompt names Dorvane, and it keeps
    // the display. Anywhere else (a build tree) pkexec's generic action runs it through env,
    // since pkexec clears the environment.
    QStringList env;
    if (args.front() != QLatin1String(kInstalledProgram) || !QFile::exists(QLatin1String(kPolicyFile))) {
        env << QStringLiteral("env");
        for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
            if (qEnvironmentVariableIsSet(name))
                env << QStringLiteral("%1=%2").arg(QLatin1String(name), qEnvironmentVariable(name));
    }
    // The window closes only if pkexec could be started. closing_ lets that close skip the exit
    // questions.
    if (QProcess::startDetached(QStringLiteral("pkexec"), env + args)) {
        closing_ = true;
        close();
    }
}

void Ttool::ReadFirstSectors() {
    if (!options_.admin || Busy()) return;
    QStringList filters;
    for (const QString& part : T(msg::BootSectorFilter).split(QLatin1Char('|')))
        filters << part;
    // "name|pattern|name|pattern": Qt wants "name" alone, which already holds the pattern.
    QStringList names;
    // For example, "A|x|B|y" gives the names A and B. A trailing part without a partner is
    // dropped.
    for (int i = 0; i + 1 < filters.size(); i += 2)
        names << filters[i];
    // The sectors are read on the scan thread, the window answering its reports meanwhile.
    std::vector<std::pair<char, std::vector<std::uint8_t>>> sectors;
    // Only the selected drives are read, from a copy taken before the thread starts.
    std::vector<DriveInfo> checked;
    for (const DriveInfo& d : session_.drives)
        if (d.Selected) checked.push_back(d);
    TScanThread reader(session_, [&](ScanView& reporter) {
        for (const DriveInfo& d : checked) {
            const std::shared_ptr<ByteSource> source = OpenDriveSource(d, reporter, session_.texts);
            if (!source) continue;
            std::vector<std::uint8_t> sector(kBootSectorBytes);
            const SourceRead r = source->Read(sector.data(), sector.size(), 0);
            // A short read shrinks the buffer to the bytes actually read. A drive that fails to
            // open adds no entry.
            sector.resize(static_cast<std::size_t>(std::min<std::uint64_t>(r.bytes, sector.size())));
            sectors.emplace_back(d.Letter, std::move(sector));
        }
        return 1;
    });
    reader.Run();
    for (const auto& [driveLetter, sector] : sectors) {
        const std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(driveLetter))));
        const auto target = asker_->SaveFile(T(msg::BootSectorFileName, letter), names);
        if (!target) continue;
        // The extension comes from the chosen filter.
        const QFileInfo chosen(target->first);
        // Filter 1 writes a hex dump, and any other filter writes raw bytes. The chosen suffix is
        // replaced, so "boot.dat" with filter 1 becomes "boot.txt".
        const QString ext = target->second == 1 ? QStringLiteral(".txt") : QStringLiteral(".bin");
        const QString path = chosen.dir().filePath(chosen.completeBaseName() + ext);
        QFile out(path);
        // If one file cannot be written, the error is logged and the next drive is still offered.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            session_.Log(out.errorString().toStdString(), LogKind::Error);
            continue;
        }
        if (target->second == 1) {
            std::string text;
            for (const std::string& line : HexDumpLines(sector))
                text += line + "\r\n";
            out.write(text.data(), static_cast<qint64>(text.size()));
        } else {
            out.write(reinterpret_cast<const char*>(sector.data()), static_cast<qint64>(sector.size()));
        }
    }
}

} // namespace dorvane::ui
