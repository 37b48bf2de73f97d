// Second pass of the NTFS Default scan: a found file's condition is the share of its
// clusters that are free and that no newer deleted file claims.

#include <algorithm>
#include <string>

#include "base/CheckedMath.h"
#include "base/MessageIds.h"
#include "engine/HeaderCheck.h"

#include "ntfs/AllocationBitmap.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

namespace {

constexpr std::int64_t kProbeClusters = 32;
constexpr std::uint64_t kVerifyBytes = 1u << 20;

// Of count clusters from lcn, the free ones that do not read back as the disk's own: an
// unreadable cluster is as lost as an overwritten one.
std::int64_t UnreadableFree(NtfsScanState& st, std::int64_t lcn, std::int64_t count) {
    const std::int64_t chunk =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(kVerifyBytes / st.volume.ClusterBytes()));
    st.verify.resize(static_cast<std::size_t>(chunk * static_cast<std::int64_t>(st.volume.ClusterBytes())));
    std::int64_t bad = 0;
    for (std::int64_t done = 0; done < count && !st.ctx.Stopped(); done += chunk) {
        const std::int64_t n = std::min(chunk, count - done);
        st.lost.clear();
        if (st.volume.ReadClusters(lcn + done, n, st.verify.data(), &st.lost) == 0) continue;
        for (const ClusterSpan& span : st.lost)
            bad += CountClearBits(st.volumeBitmap, lcn + done + span.First, span.Count);
    }
    return bad;
}

// The condition of one found file from its runs, the bitmap and the claims.
int Rate(NtfsScanState& st, FileInfo& file) {
    if (!st.volume.ReadFileRecord(file.RecordId, st.record, true)) return 0;
    const ByteReader rec(st.record.data(), st.record.size());
    if (!st.streams.Collect(static_cast<std::uint32_t>(file.RecordId), rec, st.stream)) return 0;
    const auto owner = static_cast<std::uint32_t>(file.RecordId);
    std::int64_t total = 0;
    std::int64_t good = 0;
    ForEachDataRun(st.stream, st.volume.VolumeClusters(), [&](std::int64_t lcn, std::int64_t n) {
        if (file.AuxCluster == 0) file.AuxCluster = lcn;
        total += n;
        st.claims.ForOwned(owner, lcn, n, [&](std::int64_t from, std::int64_t count) {
            const std::int64_t free = CountClearBits(st.volumeBitmap, from, count);
            if (free > 0) good += free - (st.verifyData ? UnreadableFree(st, from, count) : 0);
        });
        return !st.ctx.Stopped();
    });
    total = SaturatingAdd(
        total, UnreachableClusters(st.stream, st.volume.VolumeClusters(), st.volume.ClusterBytes()));
    return ConditionOf(st.stream, good, total);
}

// The first clusters of an image file must still decode as that type.
bool HeaderLooksRight(NtfsScanState& st, const FileInfo& file) {
    const auto& recognise = st.ctx.recognise;
    if (!recognise || !st.ctx.settings.checkFileHeaders || file.AuxCluster == 0) return true;
    const std::string ext = CheckedPictureExtension(file.Name);
    if (ext.empty()) return true;
    st.probe.resize(
        static_cast<std::size_t>(kProbeClusters * static_cast<std::int64_t>(st.volume.ClusterBytes())));
    st.volume.ReadClusters(file.AuxCluster, kProbeClusters, st.probe.data());
    return recognise(st.probe.data(), st.probe.size(), ext);
}

} // namespace

void RateConditions(NtfsScanState& st, std::size_t first, std::size_t end) {
    ScanContext& ctx = st.ctx;
    ctx.Log(ctx.Msg(msg::Analyzing));
    // Reloaded: a mounted volume may have moved on since the first pass. Without it the
    // first pass left nothing to rate.
    if (!st.bitmapKnown || !st.volume.LoadVolumeBitmap(st.volumeBitmap)) return;
    st.claims.Sort();
    // Reading every deleted file back costs as much as recovering it; it is done where the
    // source has shown it cannot give every byte: a cut image, or reads that failed.
    const std::int64_t length = ctx.source ? ctx.source->Length() : 0;
    const std::int64_t volumeBytes =
        SaturatingMul(st.volume.VolumeClusters(), static_cast<std::int64_t>(st.volume.ClusterBytes()));
    st.verifyData = st.volume.Damage().UnreadableSectors > 0 || (length > 0 && length < volumeBytes);
    for (std::size_t i = first; i < end; ++i) {
        if ((i - first) % 100 == 0)
            ctx.Progress(static_cast<int>(std::min<std::size_t>((i - first) * 100 / (end - first), 100)));
        if (ctx.Stopped()) break;
        FileInfo& file = ctx.catalogue.At(i);
        if (!file.RunsPending) continue;
        file.RunsPending = false;
        if (file.Size == 0) {
            file.Condition = 100;
            continue;
        }
        int condition = Rate(st, file);
        if (condition == 100 && !HeaderLooksRight(st, file)) condition = 0;
        file.Condition = static_cast<std::int8_t>(condition);
    }
}

} // namespace dorvane
