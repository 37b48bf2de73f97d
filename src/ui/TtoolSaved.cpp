// The main window's saved scans: what a scan found written to a file, and a saved scan
// shown in the window as after its scan. The file is written and read on a worker; the
// window takes the result on its own thread.

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QStackedWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fmt/format.h>

#include "app/Session.h"
#include "base/MessageIds.h"
#include "saved/SavedScan.h"
#include "saved/SourceCheck.h"
#include "ui/BrowseTrees.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/LinkBar.h"
#include "ui/StatusPanel.h"
#include "ui/StepButton.h"
#include "ui/StepButtonState.h"
#include "ui/Ttool.h"
#include "view/TypeTree.h"

namespace dorvane::ui {

struct Ttool::FileJob {
    bool open = false;
    QString path;
    bool ok = false;
    std::string error;
    // Opening: the scan read, what was skipped, and the sources that are not the ones scanned.
    LoadedScan scan;
    LoadResult load;
    SourceCheckResult check;
    bool loaded = false;
    std::vector<std::string> images;  // the sources that are image files, as checked
    std::vector<std::string> missing; // sources no longer at their path
    std::vector<std::string> moved;   // where the user says they are now
    bool askedWhere = false;
};

namespace {

constexpr const char* kSuffix = ".dvscan";

// An identity no source has: every later open of such a drive finds it changed and reads
// nothing from it.
DriveIdentity Refused() {
    DriveIdentity id;
    id.device = id.inode = id.mediaSeq = ~std::uint64_t{0};
    id.fileTime = id.size = -1;
    return id;
}

} // namespace

void Ttool::BuildSavedScanActions() {
    const auto add = [this](QKeySequence::StandardKey key, void (Ttool::*slot)()) {
        auto* a = new QAction(this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
    };
    add(QKeySequence::Save, &Ttool::SaveScanFile);
    add(QKeySequence::Open, &Ttool::OpenScanFile);
}

QString Ttool::WindowTitleText() const {
    const QString title = T(msg::WindowTitle);
    if (scanFile_.isEmpty()) return title;
    return QStringLiteral("%1 - %2").arg(QFileInfo(scanFile_).fileName(), title);
}

void Ttool::SaveScanFile() {
    if (Busy()) return;
    if (session_.catalogue.Count() == 0) {
        session_.Log(session_.Msg(msg::NothingToSave), LogKind::Warning);
        return;
    }
    const auto chosen = asker_->SaveFile(QString(), {T(msg::SavedScanFiles)});
    if (!chosen) return;
    QString path = chosen->first;
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1String(kSuffix);
    EnterFileBusy();
    session_.Log(session_.Msg(msg::SavingScan, path.toStdString()));
    auto job = std::make_shared<FileJob>();
    job->path = path;
    // The drive list is copied here: the window reads it again when a device goes.
    fileWorker_.Submit([this, job, scan = ToSave(session_)](const std::atomic<bool>&) {
        const SaveResult r = SaveScan(scan, job->path.toStdString(), false);
        job->ok = r.Ok;
        job->error = r.Error;
        {
            std::lock_guard lock(fileMutex_);
            fileDone_ = job;
        }
        QMetaObject::invokeMethod(this, "SavedScanDone", Qt::QueuedConnection);
    });
}

void Ttool::OpenScanFile() {
    if (Busy()) return;
    const auto path = asker_->OpenFile({T(msg::SavedScanFiles)});
    if (!path) return;
    EnterFileBusy();
    session_.Log(session_.Msg(msg::OpeningSavedScan, path->toStdString()));
    auto job = std::make_shared<FileJob>();
    job->open = true;
    job->path = *path;
    ReadSavedScan(job);
}

// Loads the file (the first time) and checks its sources, on the worker: each source is
// read there, so the window's thread never waits for a disk.
void Ttool::ReadSavedScan(const std::shared_ptr<FileJob>& job) {
    fileWorker_.Submit([this, job](const std::atomic<bool>&) {
        if (!job->loaded) {
            job->load = LoadScan(job->scan, job->path.toStdString());
            job->ok = job->load.Ok;
            job->error = job->load.Error;
            job->loaded = true;
        }
        if (job->ok) {
            job->check =
                CheckSources(job->load.Info.Sources, job->moved, job->scan.drives, job->scan.catalogue);
            const auto& refused = job->check.Refused;
            job->missing.clear();
            job->images.clear();
            std::error_code ec;
            for (const std::string& path : refused)
                if (!std::filesystem::exists(path, ec)) job->missing.push_back(path);
            for (std::size_t i = 0; i < Catalogue::kDriveGone; ++i) {
                const auto known = job->scan.catalogue.Drive(i);
                if (!known) continue;
                const std::string& path = known->drive.DeviceName;
                if (std::find(refused.begin(), refused.end(), path) == refused.end() &&
                    std::filesystem::is_regular_file(path, ec))
                    job->images.push_back(path);
            }
        }
        {
            std::lock_guard lock(fileMutex_);
            fileDone_ = job;
        }
        QMetaObject::invokeMethod(this, "SavedScanDone", Qt::QueuedConnection);
    });
}

void Ttool::EnterFileBusy() {
    CancelPreview();
    fileBusy_ = true;
    ShowStatusPanel();
    SetLinksEnabled(false, true);
    list_->setEnabled(false);
    nav_->setItemEnabled(0, false);
    scanButton_->SetState(kStepDisabled);
    recoverButton_->SetState(kStepDisabled);
}

void Ttool::LeaveFileBusy() {
    fileBusy_ = false;
    LeaveBusy();
}

void Ttool::SavedScanDone() {
    std::shared_ptr<FileJob> job;
    {
        std::lock_guard lock(fileMutex_);
        job.swap(fileDone_);
    }
    if (!job) return;
    const std::string path = job->path.toStdString();
    if (!job->open) {
        if (job->ok) {
            scanFile_ = job->path;
            session_.Log(session_.Msg(msg::ScanSavedTo, path));
        } else {
            session_.Log(session_.Msg(msg::ScanNotSaved, job->error), LogKind::Error, true);
        }
        LeaveFileBusy();
        setWindowTitle(WindowTitleText());
        emit BecameIdle();
        if (closeWhenIdle_) close();
        return;
    }
    if (!job->ok) {
        session_.Log(session_.Msg(msg::SavedScanNotOpened, job->error), LogKind::Error, true);
        LeaveFileBusy();
        emit BecameIdle();
        return;
    }
    // An image that is no longer where it was scanned may have moved: asked once per open,
    // then checked again with the new places.
    if (!job->askedWhere && !job->missing.empty()) {
        job->askedWhere = true;
        for (const std::string& missing : job->missing)
            if (asker_->YesNo(T(msg::SavedSourceWhere, missing), T(msg::LinkOpenScan)))
                if (const auto where = asker_->OpenFile({})) job->moved.push_back(where->toStdString());
        if (!job->moved.empty()) {
            ReadSavedScan(job);
            return;
        }
    }
    // The window's own settings stay; the scan's drives and found files take the old ones' place.
    model_->SetCleared(true);
    AdoptScan(session_, job->scan, false);
    for (const std::string& refused : job->check.Refused)
        for (std::size_t i = 0; i < Catalogue::kDriveGone; ++i)
            if (const auto known = session_.catalogue.Drive(i))
                if (known->drive.DeviceName == refused || known->drive.PhysicalPath == refused)
                    known->identity = Refused();
    // The scan's image files join the list's images, so that a later reading of the drive
    // list (a device coming or going) keeps their drives, and their files in the view.
    for (const std::string& image : job->images)
        session_.driveSources.AddImage(image);
    scanFile_ = job->path;
    setWindowTitle(WindowTitleText());
    const LoadResult& r = job->load;
    std::string head =
        fmt::format("{}: {} files, {} scan saved {}", path, r.Loaded, r.Info.Mode, r.Info.SavedAt);
    session_.Log(session_.Msg(msg::SavedScanOpened, head));
    if (r.Skipped > 0)
        session_.Log(
            session_.Msg(msg::SavedScanSkipped, fmt::format("{}, e.g. {}", r.Skipped, r.FirstSkipReason)),
            LogKind::Warning);
    for (const std::string& problem : job->check.Problems)
        session_.Log(session_.Msg(msg::SavedSourceRefused, problem), LogKind::Warning, true);
    ShowOpenedScan();
    LeaveFileBusy();
    emit BecameIdle();
}

// The trees and the list as the scan left them.
void Ttool::ShowOpenedScan() {
    lastClicked_.reset();
    lastFocused_.reset();
    ResetRoot(*folderTree_, session_.texts);
    typeTree_->clear();
    for (std::size_t i = 0; i < Catalogue::kDriveGone; ++i) {
        const auto known = session_.catalogue.Drive(i);
        if (!known) continue;
        AddDriveNode(i, known->drive);
        auto& folders = session_.catalogue.FolderTable(i);
        if (folders.empty()) continue;
        std::stable_sort(folders.begin(), folders.end(),
                         [](const FolderInfo& a, const FolderInfo& b) { return a.ParentId < b.ParentId; });
        BuildFolderTree(i, known->drive, folders);
    }
    if (session_.catalogue.Count() > 0)
        FillTypeTree(*typeTree_, BuildTypeTree(classifier_, typeTable_, session_.catalogue, session_.texts));
    folderTree_->sortItems(0, Qt::AscendingOrder);
    model_->SetCleared(false);
    if (QTreeWidgetItem* root = folderTree_->topLevelItem(0)) {
        root->setExpanded(true);
        folderTree_->setCurrentItem(root);
        FolderNodeChosen(root);
    }
}

} // namespace dorvane::ui
