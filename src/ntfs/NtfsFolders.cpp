/*
 * Turns a parent record number into a folder path string for found files, adding each folder met
 * to the drive's shared folder table. Folder finds or reads one record and gives its table
 * position. BuildFolderPath climbs parent links through Folder, then interns the text and caches
 * it by starting number.
 */
#include "ntfs/NtfsFolders.h"

#include <cctype>

#include "base/MessageIds.h"
#include "base/Utf16.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsLayout.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

using namespace ntfs;

// Entries already in the table are indexed, so their records are not read again.
NtfsFolders::NtfsFolders(ScanContext& ctx, NtfsVolume& volume)
    : ctx_(ctx), table_(ctx.FolderTable()), volume_(volume) {
    for (std::size_t i = 0; i < table_.size(); ++i)
        index_.emplace(table_[i].Id, i);
}

std::int64_t NtfsFolders::Folder(std::uint32_t n) {
    if (auto it = index_.find(static_cast<std::int32_t>(n)); it != index_.end())
        return static_cast<std::int64_t>(it->second);
    // On a failed read nothing is added, so a later call reads the record again.
    if (!volume_.ReadFileRecord(n, record_, false)) return -1;
    const ByteReader rec(record_.data(), record_.size());
    const std::uint16_t flags = RecordFlags(rec);
    FolderInfo f;
    f.Id = static_cast<std::int32_t>(n);
    f.FsType = ctx_.drive.FsType;
    f.DriveLetter = ctx_.drive.Letter;
    FileNameChoice name;
    if ((flags & record::kFlagDirectory) && ChooseFileName(rec, name)) {
        AppendUtf16Le(name.Name, f.Name);
        f.ParentId = static_cast<std::int32_t>(name.Parent);
        f.Deleted = (flags & record::kFlagInUse) ? 0 : 1;
    } else {
        // A record now holding a file, or no name: the folder itself is gone.
        f.Name = ctx_.Msg(msg::DeletedFolder, std::to_string(n));
        f.ParentId = static_cast<std::int32_t>(kRootRecord);
        f.Deleted = 1;
    }
    auto& table = table_;
    table.push_back(std::move(f));
    // The index holds positions, so the table may only grow while this object lives.
    index_.emplace(static_cast<std::int32_t>(n), table.size() - 1);
    return static_cast<std::int64_t>(table.size() - 1);
}

SharedText NtfsFolders::BuildFolderPath(std::uint32_t n) {
    if (auto it = paths_.find(n); it != paths_.end()) return it->second;
    chain_.clear();
    std::uint32_t cur = n;
    bool error = false;
    // The step limit also ends a cycle of parent links; the walk stops once it reaches the root or
    // a system record.
    for (int step = 0; step < kMaxFolderDepth && cur > kRootRecord; ++step) {
        // A number past the MFT ends the path quietly, shorter, not as an error.
        if (cur > volume_.RecordCount()) break;
        const std::int64_t at = Folder(cur);
        if (at < 0) {
            error = true;
            break;
        }
        chain_.push_back(static_cast<std::size_t>(at));
        cur = static_cast<std::uint32_t>(table_[static_cast<std::size_t>(at)].ParentId);
    }
    path_.clear();
    if (error) {
        path_ = ctx_.Msg(msg::PathError);
    } else {
        path_.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ctx_.drive.Letter))));
        path_ += ":\\";
        // chain_ is nearest-first, so it is reversed: n=40 with parent 30, whose parent is 5,
        // gives "C:\<30>\<40>\".
        for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
            path_ += table_[*it].Name;
            path_ += '\\';
        }
    }
    SharedText text = ctx_.catalogue.InternFolder(path_);
    // An error path is cached too, so that parent is not walked again.
    paths_.emplace(n, text);
    return text;
}

} // namespace dorvane
