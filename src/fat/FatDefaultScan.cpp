#include "fat/FatDefaultScan.h"

#include "core/MessageIds.h"
#include "core/ScanThread.h"
#include "core/Session.h"
#include "fat/FatCondition.h"
#include "fat/FatFolderWalk.h"
#include "fat/FatVolume.h"

namespace dorvane {

int FatDefaultScan(Session& session, TScanThread* thread) {
    session.fatSecondCopyOnly = false;
    const DriveInfo* d = session.CurrentDrive();
    // A volume known by no path at all is the cluster scan's; that engine is not here.
    if (!d || (d->Letter == '?' && d->DeviceName.empty())) return 0;

    FatOpenStatus status;
    std::unique_ptr<FatVolume> volume = FatVolume::Open(session, true, status);
    if (status == FatOpenStatus::BootRefused) ReportLog(session, thread, session.Msg(msg::FatBpbFailed));
    if (!volume) return 0;

    session.catalogue.ClearFolders();
    ReportProgress(session, thread, 0);
    FatConditionRater rater(session, thread, volume.get(), volume->ClusterBytes());
    FatFolderWalk walk(session, thread, *volume, FatFolderWalk::Mode::Scan);
    walk.SetRater(&rater);

    const std::size_t first = session.catalogue.Count();
    walk.WalkRoot();
    rater.SecondConditionPass(first, session.catalogue.Count());
    ReportProgress(session, thread, 100);
    return 1;
}

std::size_t ListFatDeletedEntries(Session& session, std::vector<FileInfo>& eraseList) {
    eraseList.clear();
    FatOpenStatus status;
    std::unique_ptr<FatVolume> volume = FatVolume::Open(session, true, status);
    if (!volume) return 0;
    session.fatSecondCopyOnly = false;
    session.catalogue.ClearFolders();
    FatFolderWalk walk(session, nullptr, *volume, FatFolderWalk::Mode::EraseList);
    walk.SetEraseList(&eraseList);
    walk.WalkRoot();
    return eraseList.size();
}

} // namespace dorvane
