// Original names of the deleted items of Vista-and-later recycle bins found by the NTFS
// Default scan, from their $I files, deleted or still live.

#include <algorithm>

#include "base/Utf16.h"
#include "ntfs/AllocationBitmap.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsLayout.h"
#include "view/Recycler.h"
#include "view/VistaBinNames.h"

namespace dorvane {

using namespace ntfs;

namespace {

constexpr std::size_t kMaxLiveIndexes = 1u << 16;

// The live $I files of the bin folders (parent records) given. The Default scan skips
// live records unread, so this reads the MFT once more: only volumes whose bins hold
// deleted items pay for it.
std::vector<FileInfo> LiveIndexes(NtfsScanState& st, const std::vector<std::uint32_t>& bins) {
    std::vector<FileInfo> found;
    ScanContext& ctx = st.ctx;
    FileNameChoice chosen;
    std::string name;
    const std::uint32_t count = st.volume.RecordCount();
    for (std::uint32_t n = 0; n < count && found.size() < kMaxLiveIndexes; ++n) {
        if (n % 1024 == 0 && ctx.Stopped()) break;
        if (n / 8 < st.mftBitmap.size() && !BitInUse(st.mftBitmap, n)) continue;
        if (!st.volume.ReadFileRecord(n, st.record, false)) continue;
        const ByteReader rec(st.record.data(), st.record.size());
        if ((RecordFlags(rec) & (record::kFlagInUse | record::kFlagDirectory)) != record::kFlagInUse)
            continue;
        if (rec.u32(record::kBaseRecord) != 0 || !ChooseFileName(rec, chosen)) continue;
        if (!std::binary_search(bins.begin(), bins.end(), chosen.Parent)) continue;
        name.clear();
        AppendUtf16Le(chosen.Name, name);
        if (!VistaBinNames::IsItemName(name, 'I') || !st.streams.Collect(n, rec, st.stream)) continue;
        FileInfo& f = found.emplace_back();
        f.Name = name;
        f.Folder = st.folders.BuildFolderPath(chosen.Parent);
        f.ParentId = static_cast<std::int32_t>(chosen.Parent);
        f.Source = kSourceNtfs;
        f.RecordId = static_cast<std::int32_t>(n);
        f.Size = st.stream.Size;
        f.DriveIndex = ctx.driveIndex;
        f.DriveLetter = ctx.drive.Letter;
        f.Exists = true;
    }
    return found;
}

} // namespace

void RestoreBinNames(NtfsScanState& st, std::size_t first, std::size_t end) {
    Catalogue& cat = st.ctx.catalogue;
    end = std::min(end, cat.Count());
    // The bin folders holding deleted items whose index is not among the found files.
    std::vector<std::uint32_t> bins;
    std::vector<std::string> indexes;
    for (std::size_t i = first; i < end; ++i) {
        const FileInfo& f = cat.At(i);
        if (VistaBinNames::IsItemName(f.Name, 'I')) indexes.push_back(f.FolderText() + f.Name.substr(2));
    }
    std::sort(indexes.begin(), indexes.end());
    for (std::size_t i = first; i < end; ++i) {
        const FileInfo& f = cat.At(i);
        if (!VistaBinNames::IsItemName(f.Name, 'R') ||
            RecycleBinNames::BinKind(f.FolderText()) != RecycleBinKind::Vista)
            continue;
        if (!std::binary_search(indexes.begin(), indexes.end(), f.FolderText() + f.Name.substr(2)))
            bins.push_back(static_cast<std::uint32_t>(f.ParentId));
    }
    std::sort(bins.begin(), bins.end());
    bins.erase(std::unique(bins.begin(), bins.end()), bins.end());
    const std::vector<FileInfo> live = bins.empty() ? std::vector<FileInfo>{} : LiveIndexes(st, bins);
    VistaBinNames().Restore(cat, first, end, live, VistaBinNames::ReadersOf(st.ctx));
}

} // namespace dorvane
