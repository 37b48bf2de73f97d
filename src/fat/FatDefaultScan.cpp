/*
 * Runs the FAT Default scan and the deleted-entry listing over one opened volume. Both open the
 * volume, clear the catalogue's folders and walk from the root. The scan attaches a condition
 * rater so the walk leaves claims, then rates the new records again and restores their recycle-bin
 * names. The listing instead hands the walk a list to fill.
 */
#include "fat/FatDefaultScan.h"

#include <string>

#include "base/MessageIds.h"

#include "engine/ScanContext.h"
#include "fat/FatCondition.h"
#include "fat/FatFolderWalk.h"
#include "fat/FatVolume.h"
#include "view/VistaBinNames.h"

namespace dorvane {

ScanResult FatDefaultScan(ScanContext& ctx) {
    if (ctx.fatSecondCopyOnly) *ctx.fatSecondCopyOnly = false;
    // A volume known by no path at all is the cluster scan's; that engine is not here.
    if (ctx.drive.Letter == '?' && ctx.drive.DeviceName.empty()) return kScanFailed;

    FatOpenStatus status;
    std::unique_ptr<FatVolume> volume = FatVolume::Open(ctx, true, status);
    if (status == FatOpenStatus::BootRefused) ctx.Log(ctx.Msg(msg::FatBpbFailed));
    if (!volume) return kScanFailed;
    // A nonzero boot offset means the volume was opened through a boot sector other than the one
    // at offset 0.
    if (volume->BootOffset() != 0)
        ctx.Log(ctx.Msg(msg::BackupBootSector, std::to_string(volume->BootOffset())), LogKind::Warning);

    ctx.catalogue.ClearFolders();
    ctx.Progress(0);
    FatConditionRater rater(ctx, volume.get(), volume->ClusterBytes());
    FatFolderWalk walk(ctx, *volume, FatFolderWalk::Mode::Scan);
    walk.SetRater(&rater);

    // Records from here up to the count after the walk belong to this drive, and the second pass
    // and the rename work on that range only.
    const std::size_t first = ctx.catalogue.Count();
    walk.WalkRoot();
    rater.SecondConditionPass(first, ctx.catalogue.Count());
    // Claims are tied to catalogue positions, so the rename may come after the rating.
    VistaBinNames().Restore(ctx.catalogue, first, ctx.catalogue.Count(), walk.LiveBinIndexes(),
                            VistaBinNames::ReadersOf(ctx));
    ctx.Progress(100);
    return kScanRan;
}

std::size_t ListFatDeletedEntries(ScanContext& ctx, std::vector<FileInfo>& eraseList) {
    eraseList.clear();
    FatOpenStatus status;
    std::unique_ptr<FatVolume> volume = FatVolume::Open(ctx, true, status);
    if (!volume) return 0;
    if (ctx.fatSecondCopyOnly) *ctx.fatSecondCopyOnly = false;
    ctx.catalogue.ClearFolders();
    FatFolderWalk walk(ctx, *volume, FatFolderWalk::Mode::EraseList);
    walk.SetEraseList(&eraseList);
    walk.WalkRoot();
    return eraseList.size();
}

} // namespace dorvane
