#include "ntfs/NtfsDefaultScan.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "base/CheckedMath.h"
#include "base/MessageIds.h"
#include "ntfs/NtfsTime.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

NtfsScanState::NtfsScanState(ScanContext& c, NtfsVolume& v)
    : ctx(c), volume(v), drive(c.drive), folders(c, v), streams(v, RecordFetch::Uncached),
      bias(static_cast<int>(-c.utcOffset / 60)) {}

std::int64_t UnreachableClusters(const DataStream& stream, std::int64_t volumeClusters,
                                 std::uint64_t clusterBytes) {
    if (stream.Resident || clusterBytes == 0) return 0;
    const auto cluster = static_cast<std::int64_t>(clusterBytes);
    const std::int64_t sizeClusters = stream.Size / cluster + (stream.Size % cluster != 0 ? 1 : 0);
    std::int64_t covered = 0;
    std::int64_t lost = 0;
    bool past = false;
    for (const Run& r : stream.Runs.Runs()) {
        const std::int64_t from = std::max<std::int64_t>(r.Vcn, 0);
        const std::int64_t to = std::min(r.End(), sizeClusters);
        if (to > from) covered += to - from;
        if (r.Hole()) continue;
        if (past || r.Lcn >= volumeClusters) {
            past = true;
            lost = SaturatingAdd(lost, r.Length);
        } else if (r.Length > volumeClusters - r.Lcn) {
            past = true;
            lost = SaturatingAdd(lost, r.Length - (volumeClusters - r.Lcn));
        }
    }
    return SaturatingAdd(lost, sizeClusters - covered);
}

int ConditionOf(const DataStream& stream, std::int64_t good, std::int64_t total) {
    if (total <= 0) return 0;
    // good * 100 may not fit when total came from a damaged size.
    const int condition =
        static_cast<int>(static_cast<long double>(good) * 100 / static_cast<long double>(total));
    return stream.Complete ? condition : std::min(condition, 99);
}

ScanResult NtfsDefaultScan(ScanContext& ctx) {
    try {
        // A stretch of a disk has no volume to open; the cluster scan covers it.
        if (ctx.drive.Unallocated()) return kScanFailed;
        NtfsVolume volume(&ctx);
        switch (volume.Open(true)) {
        case NtfsOpenResult::Ok:
            break;
        case NtfsOpenResult::ReaderFailed:
        case NtfsOpenResult::NotNtfs:
            return kScanFailed;
        case NtfsOpenResult::MftFailed:
            ctx.Log(ctx.Msg(msg::CannotLoadMft), LogKind::Error, true);
            return kScanFailed;
        }
        if (volume.BootOffset() != 0)
            ctx.Log(ctx.Msg(msg::BackupBootSector, std::to_string(volume.BootOffset())), LogKind::Warning);
        if (volume.MftFromMirror()) ctx.Log(ctx.Msg(msg::MftFromMirror), LogKind::Warning);
        NtfsScanState state(ctx, volume);
        const std::size_t first = ctx.catalogue.Count();
        // Without its bitmaps the MFT was never walked: the drive was not scanned.
        if (!ScanMft(state)) return ctx.Stopped() ? kScanRan : kScanFailed; // a stop is no unreadable drive
        ctx.Progress(0);
        RateConditions(state, first, ctx.catalogue.Count());
        // Ratings are tied to the record numbers, so the rename may come after them.
        RestoreBinNames(state, first, ctx.catalogue.Count());
        ctx.Progress(0);
        return kScanRan;
    } catch (const std::bad_alloc& e) {
        // Memory ran out, the drive did not fail: said as such, and what was found stays listed.
        ctx.Log(ctx.Msg(msg::ErrorWithText, e.what()), LogKind::Error);
        return kScanRan;
    } catch (const std::exception& e) {
        ctx.Log(ctx.Msg(msg::ErrorWithText, e.what()), LogKind::Error);
        return kScanFailed;
    }
}

} // namespace dorvane
