/*
 * Cleans a FAT volume's free space in a fixed order. It reads the layout, counts free clusters
 * across all table copies and plans the folder wipes before any write, so a volume whose tables or
 * folders do not hold together fails untouched with a repair message. It then fills the free
 * clusters and syncs. Next it zeroes the planned folder slots, one folder per stage, and syncs
 * again.
 */
#include "erase/FatFreeSpace.h"

#include <fmt/format.h>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "erase/CleanProgress.h"
#include "erase/FatFolderPlan.h"
#include "erase/FatTables.h"
#include "erase/FreeSpaceFill.h"
#include "erase/VolumeWriter.h"
#include "fat/FatDirEntry.h"

namespace dorvane {

namespace {

// Counts the free clusters; false (with why) where the copies disagree or cannot be read,
// since then no one can say which clusters are free.
bool CountFree(FatTables& tables, const FatLayout& layout, const std::atomic<bool>& running,
               std::int64_t& free, std::string& problem) {
    // Checks running every 65536 clusters. A stop returns true with the count so far, and the
    // caller's running check before any write turns that into Cancelled.
    free = 0;
    for (std::uint32_t c = 2; c <= layout.maxCluster; ++c) {
        if (c % 65536 == 0 && !running.load()) return true;
        const auto e = tables.Next(c);
        if (!e) {
            problem = fmt::format("the allocation table copies differ at cluster {}", c);
            return false;
        }
        if (*e == 0) ++free;
    }
    return true;
}

} // namespace

CleanOutcome CleanFatFreeSpace(VolumeWriter& writer, const CleanTarget& target, CleanReport& report,
                               const std::atomic<bool>& running, const Texts& texts) {
    CleanProgress progress(report);
    progress.Percent(0, 1);
    std::string problem;
    const auto layout = ReadFatLayout(writer, target.FsType, problem);
    std::optional<FatTables> tables;
    std::int64_t freeClusters = 0;
    std::optional<FatFolderPlan> plan;
    if (layout) {
        tables.emplace(writer, *layout);
        if (CountFree(*tables, *layout, running, freeClusters, problem))
            plan = PlanFatFolderWipes(writer, *layout, *tables, problem);
    }
    if (!plan) {
        progress.Error(0, texts.Msg(msg::FileSystemNeedsRepair, problem));
        return CleanOutcome::Failed;
    }
    if (!running.load()) return CleanOutcome::Cancelled;

    FreeClusterSpace space;
    space.first = 2;
    // Covers clusters 2 through maxCluster: with maxCluster 1001 that is 1000 clusters.
    space.count = layout->maxCluster - 1;
    space.origin = layout->ClusterOffset(2);
    space.clusterBytes = layout->boot.ClusterBytes();
    // A nullopt from Next never equals 0, so a cluster whose copies disagree or cannot be read is
    // not filled.
    space.isFree = [&](std::int64_t c) { return tables->Next(static_cast<std::uint32_t>(c)) == 0u; };
    space.total = freeClusters;
    const bool filled = FillFreeClusters(writer, space, progress, running, texts);
    // A sync error is posted only when the fill posted none, so one failure gives one message.
    if (const int e = writer.Sync(); e && !progress.Failed()) progress.WriteError(e, texts);
    if (progress.Failed()) return CleanOutcome::Failed;
    // FillFreeClusters also returns false on a stop. A failed write was already caught by the
    // Failed check above.
    if (!filled || !running.load()) return CleanOutcome::Cancelled;

    // The folders' leftovers, one folder a stage.
    progress.Post(CleanCode::StageTotal, std::ssize(plan->folders));
    std::uint8_t slot[kFatEntryBytes];
    for (std::size_t m = 0; m < plan->folders.size() && running.load(); ++m) {
        progress.Post(CleanCode::Stage, static_cast<std::int64_t>(m + 1));
        for (const FatSlotWipe& wipe : plan->folders[m].slots) {
            WipedSlot(wipe, slot);
            if (const int e = writer.Write(wipe.offset, slot, sizeof slot)) {
                progress.WriteError(e, texts);
                return CleanOutcome::Failed;
            }
        }
    }
    if (const int e = writer.Sync()) {
        progress.WriteError(e, texts);
        return CleanOutcome::Failed;
    }
    return running.load() ? CleanOutcome::Done : CleanOutcome::Cancelled;
}

} // namespace dorvane
