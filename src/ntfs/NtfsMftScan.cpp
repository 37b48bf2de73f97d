// First pass of the NTFS Default scan: every deleted file record becomes a found file.

#include <algorithm>
#include <cctype>
#include <string_view>

#include "base/MessageIds.h"

#include "base/CheckedMath.h"
#include "base/NoCase.h"
#include "base/Utf16.h"
#include "ntfs/AllocationBitmap.h"
#include "ntfs/EfsRestore.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsExtract.h"
#include "ntfs/NtfsLayout.h"
#include "ntfs/NtfsTime.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

using namespace ntfs;

namespace {

bool Blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

bool InQueuedFolder(const std::vector<std::string>& queued, const std::string& folder) {
    if (queued.empty()) return true;
    return std::any_of(queued.begin(), queued.end(),
                       [&](const std::string& q) { return StartsWithNoCase(folder, q); });
}

// Counts the stream's clusters and its free ones; claims the runs of a file still worth
// rating. Sets Condition and RunsPending.
void RateFromBitmap(NtfsScanState& st, FileInfo& file) {
    std::int64_t total = 0;
    std::int64_t free = 0;
    ForEachDataRun(st.stream, st.volume.VolumeClusters(), [&](std::int64_t lcn, std::int64_t n) {
        total += n;
        if (st.bitmapKnown) free += CountClearBits(st.volumeBitmap, lcn, n);
        return !st.ctx.Stopped();
    });
    const std::int64_t reachable = total;
    total = SaturatingAdd(
        total, UnreachableClusters(st.stream, st.volume.VolumeClusters(), st.volume.ClusterBytes()));
    if (total == 0) {
        file.Condition = 0;
        file.RunsPending = false;
        return;
    }
    if (!st.bitmapKnown) {
        // Whether its clusters were taken again cannot be told; only a file with none that
        // can be read is known to be gone.
        file.Condition = reachable == 0 ? 0 : file.Size == 0 ? 100 : kConditionUnknown;
        file.RunsPending = false;
        return;
    }
    file.Condition = static_cast<std::int8_t>(ConditionOf(st.stream, free, total));
    if (file.Condition == 0) {
        file.RunsPending = false;
        return;
    }
    // Adjacent runs are one claim.
    std::int64_t start = -1;
    std::int64_t length = 0;
    ForEachDataRun(st.stream, st.volume.VolumeClusters(), [&](std::int64_t lcn, std::int64_t n) {
        if (start >= 0 && lcn == start + length) {
            length += n;
        } else {
            if (start >= 0)
                st.claims.Add(start, length, static_cast<std::uint32_t>(file.RecordId), file.Created);
            start = lcn;
            length = n;
        }
        return !st.ctx.Stopped();
    });
    if (start >= 0) st.claims.Add(start, length, static_cast<std::uint32_t>(file.RecordId), file.Created);
}

// The name of a base record whose $FILE_NAME lives in an extension record, as its
// attribute list says (a deleted file with many attributes). The name points into
// st.nameRecord.
bool ChooseListedFileName(NtfsScanState& st, std::uint32_t n, const ByteReader& base, FileNameChoice& out) {
    constexpr std::uint64_t kListBytesMax = 16ull << 20;
    const auto list = FindAttribute(base, kAttributeList);
    if (!list) return false;
    // A list read in part still names the records its whole entries name.
    (void)st.volume.ReadAttributeValue(*list, st.listValue, kListBytesMax);
    const ByteReader entries =
        ByteReader(st.listValue.data(), st.listValue.size())
            .sub(0, static_cast<std::uint64_t>(std::max<std::int64_t>(list->StreamSize(), 0)));
    bool found = false;
    ForEachListEntry(entries, [&](const AttributeListEntry& e) {
        if (e.Type != kFileName || e.Record == n) return true;
        if (!st.volume.ReadFileRecord(e.Record, st.nameRecord, false)) return true;
        const ByteReader ext(st.nameRecord.data(), st.nameRecord.size());
        // Only an extension record that still belongs to this file speaks for it.
        if (ext.u32(record::kBaseRecord) == n) found = ChooseFileName(ext, out);
        return !found;
    });
    return found;
}

} // namespace

bool ScanMft(NtfsScanState& st) {
    ScanContext& ctx = st.ctx;
    if (!st.volume.LoadMftBitmap(st.mftBitmap)) {
        ctx.Log(ctx.Msg(msg::MftBitmapError), LogKind::Error);
        return false;
    }
    const std::uint32_t count = st.volume.RecordCount();
    st.drive.MftRecordCount = count;
    st.bitmapKnown = st.volume.LoadVolumeBitmap(st.volumeBitmap);
    if (!st.bitmapKnown) {
        ctx.Log(ctx.Msg(msg::CannotReadBitmap), LogKind::Warning);
        ctx.Log(ctx.Msg(msg::NoClusterBitmap), LogKind::Warning);
        st.volumeBitmap.clear();
    }
    ctx.Progress(0);
    FileNameChoice chosen;
    for (std::uint32_t n = 0; n < count; ++n) {
        if (n % 100 == 0) ctx.Progress(static_cast<int>(std::uint64_t{n} * 100 / count));
        if (ctx.Stopped()) break;
        // In-use records are skipped before they are read: most of the MFT is live.
        const bool described = n / 8 < st.mftBitmap.size();
        if (described && BitInUse(st.mftBitmap, n)) continue;
        if (!st.volume.ReadFileRecord(n, st.record, true)) continue;
        const ByteReader rec(st.record.data(), st.record.size());
        if (RecordFlags(rec) & (record::kFlagInUse | record::kFlagDirectory)) continue;
        // An extension record is part of its base record's file, never a file of its own.
        if (rec.u32(record::kBaseRecord) != 0) continue;
        if (!ChooseFileName(rec, chosen) && !ChooseListedFileName(st, n, rec, chosen)) continue;

        FileInfo& file = ctx.AddFoundFile();
        AppendUtf16Le(chosen.Name, file.Name);
        if (Blank(file.Name)) continue; // the slot is handed out again, emptied
        SharedText folder = st.folders.BuildFolderPath(chosen.Parent);
        if (!InQueuedFolder(ctx.queuedFolders, *folder)) continue;

        file.Source = kSourceNtfs;
        file.RecordId = static_cast<std::int32_t>(n);
        file.Condition = kConditionUnknown;
        file.Folder = std::move(folder);
        file.ParentId = static_cast<std::int32_t>(chosen.Parent);
        file.RecordSector = -1;
        file.RunsPending = true;

        const auto info = FindAttribute(rec, kStandardInformation);
        if (!info) {
            file.Created = file.Modified = NowAsLocal(st.bias);
            file.Condition = 0;
            file.RunsPending = false;
            ctx.catalogue.CommitFoundFile();
            continue;
        }
        const ByteReader times = info->Value();
        file.Created = FileTimeToLocal(times.u64(stdinfo::kCreated), st.bias);
        file.Modified = FileTimeToLocal(times.u64(stdinfo::kModified), st.bias);

        if (!st.streams.Collect(n, rec, st.stream)) {
            file.Condition = 0;
            file.RunsPending = false;
        } else if (st.stream.Resident) {
            file.Size = st.stream.Size;
            // A value that runs past its record is not the file.
            file.Condition = StreamDamaged(st.stream, st.volume) ? 0 : 100;
            file.RunsPending = false;
        } else {
            file.Size = st.stream.Size;
            RateFromBitmap(st, file);
        }
        // Ciphertext is all an encrypted file's clusters hold: it is listed as encrypted
        // unless nothing of it is left (its runs still claim their clusters).
        file.Encrypted = (st.stream.Flags & attr::kFlagEncrypted) != 0 || HoldsEfsStream(rec);
        if (file.Encrypted && file.Condition != 0) {
            file.Condition = kConditionEncrypted;
            file.RunsPending = false;
        }
        if (ctx.settings.detectZeroSizedFiles || file.Size != 0) ctx.catalogue.CommitFoundFile();
    }
    return true;
}

} // namespace dorvane
