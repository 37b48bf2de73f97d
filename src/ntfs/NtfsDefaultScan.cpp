#include "ntfs/NtfsDefaultScan.h"

#include <exception>

#include "base/MessageIds.h"
#include "ntfs/NtfsTime.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

NtfsScanState::NtfsScanState(ScanContext& c, NtfsVolume& v)
    : ctx(c), volume(v), drive(c.drive), folders(c, v), streams(v, RecordFetch::Uncached),
      bias(static_cast<int>(-c.utcOffset / 60)) {}

int NtfsDefaultScan(ScanContext& ctx) {
    try {
        // A stretch of a disk has no volume to open; the cluster scan covers it.
        if (ctx.drive.Unallocated()) return 0;
        NtfsVolume volume(&ctx);
        switch (volume.Open(true)) {
        case NtfsOpenResult::Ok:
            break;
        case NtfsOpenResult::ReaderFailed:
        case NtfsOpenResult::NotNtfs:
            return 0;
        case NtfsOpenResult::MftFailed:
            ctx.Log(ctx.Msg(msg::CannotLoadMft), LogKind::Error, true);
            return 0;
        }
        NtfsScanState state(ctx, volume);
        const std::size_t first = ctx.catalogue.Count();
        // Without its bitmaps the MFT was never walked: the drive was not scanned.
        if (!ScanMft(state)) return 0;
        ctx.Progress(0);
        RateConditions(state, first, ctx.catalogue.Count());
        ctx.Progress(0);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace dorvane
