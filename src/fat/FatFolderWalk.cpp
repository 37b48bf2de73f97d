/*
 * Walks a FAT volume's folder tree depth-first from the root and turns deleted files, and every
 * file of a deleted folder, into records: catalogue entries in Scan mode, erase-list entries in
 * EraseList mode, and raw-scan records with first-cluster marks in Raw mode. WalkRoot resets the
 * recycle state and calls WalkFatFolder, which registers the folder, pushes a Frame and pulls
 * 32-byte entries from Next. Next follows the folder's cluster chain and ends it on a failed read,
 * a loop, a bad link or the size cap. Each entry's name is built into the shared scratch name_
 * from its long-name pieces or its short name. Entry then recurses into subfolders or hands the
 * file to RawEntry or MakeRecord. visited_ is never cleared here, so within one walker a first
 * cluster is walked at most once.
 */
#include "fat/FatFolderWalk.h"

#include <algorithm>

#include "base/NoCase.h"
#include "engine/ScanContext.h"
#include "fat/FatCondition.h"
#include "fat/FatEntryScan.h"
#include "fat/FatVolume.h"
#include "fat/RawFatTable.h"

namespace dorvane {

namespace {

constexpr std::int32_t kRootParentId = 4;
// An index file larger than this is not a recycle-bin index.
constexpr std::size_t kMaxIndexBytes = 16u << 20;

// Only a to z are changed; OEM bytes above 0x7F pass through unchanged.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Folds depth back down however the walk of a folder ends.
class DepthGuard {
  public:
    // It is built only after WalkFatFolder's early returns, so every increment is matched by the
    // destructor, including the return on an already visited cluster.
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    int& depth_;
};

} // namespace

FatFolderWalk::FatFolderWalk(ScanContext& ctx, FatVolume& volume, Mode mode)
    : FatFolderWalk(ctx, static_cast<FatFolderSource&>(volume), mode) {
    // Only this constructor sets volume_, so a walk over a raw source cannot load recycle indexes.
    volume_ = &volume;
}

FatFolderWalk::FatFolderWalk(ScanContext& ctx, FatFolderSource& source, Mode mode)
    : ctx_(ctx), source_(source), mode_(mode), fat32_(source.Kind() == 2) {
    // This is the denominator of the live-progress percentage in ReportLiveProgress.
    usedBytes_ = ctx_.drive.TotalBytes - ctx_.drive.FreeBytes;
    // There are kMaxDepth + 1 lists because depth_ is read after DepthGuard increments it, so the
    // index runs from 1 to 17.
    seenByDepth_.resize(kMaxDepth + 1);
}

bool FatFolderWalk::Stopped() const {
    return ctx_.Stopped();
}

void FatFolderWalk::WalkRoot() {
    std::string name(1, AsciiUpper(ctx_.drive.Letter));
    name += ':';
    recycleBin_.Reset();
    liveBinIndexes_.clear();
    // FAT12/16 roots are passed as cluster 0, which WalkFatFolder takes as the fixed root region.
    WalkFatFolder(fat32_ ? source_.RootCluster() : 0, name, false, kRootParentId);
}

bool FatFolderWalk::Next(Cursor& k, FatDirEntry& e) {
    if (k.ended) return false;
    // The root region is checked before reading, so an empty region ends the folder at once.
    if (k.rootRegion && k.pos + kFatEntryBytes > static_cast<std::uint64_t>(source_.RootRegionBytes())) {
        k.ended = true;
        return false;
    }
    const std::int64_t at =
        k.rootRegion ? source_.RootRegionOffset() + k.pos : source_.ClusterOffset(k.cur) + k.pos;
    // An entry that cannot be read ends the folder on every width: there is nothing
    // behind it to look at.
    if (source_.Read(e.bytes.data(), kFatEntryBytes, at) < kFatEntryBytes) {
        k.ended = true;
        return false;
    }
    // A root-region entry reports cluster 0; FillEntryFields and MakeRecord pair this value with
    // entryPos.
    k.entryCluster = k.rootRegion ? 0 : k.cur;
    k.entryPos = k.pos;
    k.pos += kFatEntryBytes;
    k.read += kFatEntryBytes;
    // The entry that reaches the cap is still delivered; only the next call fails. For example,
    // the 65,536th entry brings read to 2,097,152 bytes.
    if (k.read >= kMaxFolderBytes) {
        k.ended = true;
        return true;
    }
    if (k.rootRegion) {
        // Example: a 512-entry root is 16,384 bytes, so after the last entry pos equals 16,384 and
        // 0 bytes remain.
        if (source_.RootRegionBytes() - k.pos < kFatEntryBytes) k.ended = true;
        return true;
    }
    // Example: with 4,096-byte clusters and pos at 4,064, 32 bytes remain, so the same cluster is
    // read again. At pos 4,096 the next link is followed.
    if (source_.ClusterBytes() - k.pos >= kFatEntryBytes) return true;
    std::uint32_t next = source_.FolderLink(k.cur, k.deleted);
    // Never take 0 as a cluster: its offset lies in the tables or the root region.
    if (next == 0 && freeLinkRule_ == FreeLinkRule::NextInSequence) next = k.cur + 1;
    if (next == k.cur || next >= source_.EndValue() || !source_.ValidCluster(next) ||
        std::find(k.seen->begin(), k.seen->end(), next) != k.seen->end()) {
        k.ended = true;
        return true;
    }
    k.seen->push_back(next);
    if (clusterLog_) clusterLog_->push_back(next);
    k.cur = next;
    k.pos = 0;
    return true;
}

void FatFolderWalk::WalkFatFolder(std::uint32_t cluster, const std::string& name, bool deleted,
                                  std::int32_t parentId) {
    // The cluster is checked against the limit and the depth before DepthGuard increments depth_.
    if (static_cast<std::int64_t>(cluster) > source_.FolderClusterLimit() || depth_ >= kMaxDepth) return;
    if (source_.ClusterBytes() == 0) return;
    const bool rootRegion = !fat32_ && cluster == 0;
    // Clusters 0 and 1 name no data; reading them would list the tables as files.
    if (!rootRegion && !source_.ValidCluster(cluster)) return;
    DepthGuard guard(depth_);
    // The insert fails for a cluster already walked, so two entries that name the same folder list
    // it only once.
    if (!visited_.insert(cluster).second) return;
    if (clusterLog_ && !rootRegion) clusterLog_->push_back(cluster);

    Catalogue& cat = ctx_.catalogue;
    Frame f;
    f.id = cat.RegisterFolder(static_cast<std::int32_t>(cat.Folders().size()),
                              static_cast<std::int32_t>(cluster), name, deleted, parentId);
    f.deleted = deleted;
    f.cluster = cluster;
    f.rootRegion = rootRegion;
    // Child paths are built from the parent frame's path. f lives on this stack frame and is
    // popped at the end of the function, before f is destroyed.
    f.path = frames_.empty() ? name : frames_.back()->path + name;
    f.path += '\\';
    frames_.push_back(&f);

    // Each nesting level has its own list, so a child walk does not clear its parent's chain list
    // while the parent is still reading it.
    std::vector<std::uint32_t>& seen = seenByDepth_[static_cast<std::size_t>(depth_)];
    seen.clear();
    seen.push_back(cluster);
    Cursor k;
    k.first = k.cur = cluster;
    k.rootRegion = rootRegion;
    k.deleted = deleted;
    k.seen = &seen;

    FatDirEntry e;
    while (Next(k, e)) {
        EntryFacts facts{k.entryCluster, k.entryPos, false, 0};
        // k.read is 32 only for the folder's first entry. A deleted folder's first cluster must
        // still start with ".", otherwise its bytes now belong to something else.
        if (deleted && k.read == kFatEntryBytes && ShortBase(e) != ".")
            break; // the cluster holds other data now
        if (e.IsLongNamePiece()) {
            longName_.Reset();
            longName_.AddPiece(e);
            FatDirEntry n;
            // The loop stops at the first entry that is not a long-name piece, which is the short
            // entry the name belongs to. facts keeps the position of the first piece.
            while (Next(k, n)) {
                if (!n.IsLongNamePiece()) {
                    e = n;
                    break;
                }
                longName_.AddPiece(n);
            }
            longName_.Build(name_);
            facts.longName = true;
        } else {
            facts.shortChars = BuildShortName(e, name_, *ctx_.oemCodePage);
        }
        StripTrailingQuestionMarks(name_);
        // This is read before Entry because recursing into a child overwrites name_. An empty name
        // ends the folder's listing.
        const bool nameEmpty = name_.empty();
        if (AcceptableName(name_) && AcceptableAttributes(e.Attributes())) Entry(f, e, facts);
        if (nameEmpty || Stopped() || k.ended) break;
    }
    frames_.pop_back();
}

void FatFolderWalk::Entry(Frame& f, const FatDirEntry& e, const EntryFacts& facts) {
    const std::uint8_t attr = e.Attributes();
    const std::uint8_t b0 = e.First();
    const bool deletedEntry = b0 == kFatDeletedMark;
    if ((attr & kAttrFolder) && !(attr & kAttrVolume) && b0 != '.') {
        std::string child = name_;
        // The parent's copy is fixed here; name_ itself is overwritten by the child walk.
        if (deletedEntry && !facts.longName) ReplaceDeletedMark(child, facts.shortChars, 1);
        WalkFatFolder(e.FirstCluster(fat32_), child, deletedEntry || f.deleted, f.id);
        return;
    }
    if (mode_ == Mode::Raw) {
        RawEntry(f, e, facts);
        return;
    }
    // Only live files of live folders are counted. Every tenth file a progress report is
    // attempted.
    if (mode_ == Mode::Scan && attr != kAttrLongName && !(attr & kAttrFolder) && !deletedEntry &&
        !f.deleted) {
        liveBytes_ += e.Size();
        ++liveCount_;
        if (liveCount_ % 10 == 0 && liveBytes_ > 0) ReportLiveProgress();
        if (VistaBinNames::IsItemName(name_, 'I')) NoteLiveBinIndex(f, e, facts);
    }
    // From here on only deleted entries, or entries inside a deleted folder, go on to become
    // records.
    if ((attr & (kAttrFolder | kAttrVolume)) || b0 == '.' || (!deletedEntry && !f.deleted)) return;
    if (deletedEntry && !facts.longName) ReplaceDeletedMark(name_, facts.shortChars, 2);
    if (mode_ == Mode::Scan && e.Size() == 0 && !ctx_.settings.detectZeroSizedFiles) return;
    if (!PassesQueuedFolders(f.path)) return;
    MakeRecord(f, e, facts, DosDateTime(e.CreatedDate(), e.CreatedTime()),
               DosDateTime(e.ModifiedDate(), e.ModifiedTime()));
}

// A file of the cluster scan's walk: deleted ones, and existing ones when asked.
void FatFolderWalk::RawEntry(Frame& f, const FatDirEntry& e, const EntryFacts& facts) {
    const std::uint8_t attr = e.Attributes();
    // An entry is skipped if it is a folder or volume label, a "." or ".." entry, or has an empty
    // name.
    if ((attr & (kAttrFolder | kAttrVolume)) || e.First() == '.' || name_.empty()) return;
    // A long name is UTF-16 and holds no deletion mark; the short entry does.
    const bool markedName = !facts.longName && facts.shortChars >= 2 && name_.starts_with(kDeletedMarkUtf8);
    // A deleted entry whose short base is a single character is not counted as marked here.
    const bool markedShort = e.Deleted() && ShortBase(e).size() >= 2;
    const bool deleted = f.deleted || markedName || markedShort;
    if (markedName) ReplaceDeletedMark(name_, facts.shortChars, 2);

    // The high word's top bit is no cluster of any volume.
    if (e.Reader().u16(20) & 0x8000) return;
    const std::uint32_t first = e.FirstCluster(true);
    // An entry whose first cluster exceeds the drive's FAT cluster count is skipped.
    if (static_cast<std::int64_t>(first) > ctx_.drive.FatClusters) return;
    // The cluster is marked before the size and existing-file settings are checked, so the cluster
    // scan learns of first clusters whose files are not listed.
    MarkCluster(ctx_, first);
    if (e.Size() == 0 && !ctx_.settings.detectZeroSizedFiles) return;
    if (!deleted && !ctx_.settings.detectExistingFiles) return;
    if (!PassesQueuedFolders(f.path)) return;

    Catalogue& cat = ctx_.catalogue;
    if (!f.folder) f.folder = cat.InternFolder(cat.FolderPath(ctx_.drive, ctx_.driveIndex, f.id));
    // position is read before AddFoundFile, so it is the new record's index in the catalogue.
    const std::size_t position = cat.Count();
    FileInfo& r = ctx_.AddFoundFile();
    FillEntryFields(r, f, e, facts, DosDateTime(e.CreatedDate(), e.CreatedTime()),
                    DosDateTime(e.ModifiedDate(), e.ModifiedTime()));
    // This overrides the Kind value that FillEntryFields wrote.
    r.Source = kSourceRawFat;
    r.RecordId = static_cast<std::int32_t>(position);
    r.Location = first;
    r.Exists = !deleted;
    r.Condition = static_cast<std::int8_t>(deleted ? RawCondition(ctx_, first, r.Size)
                                                   : RawLiveCondition(ctx_, first, r.Size));
    cat.CommitFoundFile();
}

bool FatFolderWalk::PassesQueuedFolders(const std::string& path) const {
    // With no queued folders, every path passes. Otherwise the path must start with one of them,
    // ignoring case.
    if (ctx_.queuedFolders.empty()) return true;
    return std::any_of(ctx_.queuedFolders.begin(), ctx_.queuedFolders.end(),
                       [&](const std::string& q) { return StartsWithNoCase(path, q); });
}

void FatFolderWalk::ReportLiveProgress() {
    int pct = 0;
    // Example: with 2,000,000 bytes used and 500,000 bytes live, pct is 25. The result is capped
    // at 100.
    if (usedBytes_ > 0) pct = static_cast<int>(std::min<std::int64_t>(100, liveBytes_ * 100 / usedBytes_));
    // lastProgress_ starts at -1, so the first report is always sent, even at 0.
    if (pct == lastProgress_) return; // the bar would not move
    lastProgress_ = pct;
    ctx_.Progress(pct);
}

// What a record of a directory entry holds whichever list it goes to.
void FatFolderWalk::FillEntryFields(FileInfo& r, const Frame& f, const FatDirEntry& e,
                                    const EntryFacts& facts, double created, double modified) const {
    r.Source = static_cast<std::uint8_t>(source_.Kind());
    r.Size = e.Size();
    r.Created = created;
    r.Modified = modified;
    r.Name = name_;
    r.Folder = f.folder;
    r.ParentId = f.id;
    r.AuxCluster = facts.cluster;
    r.AuxOffset = static_cast<std::int32_t>(facts.pos);
    // AuxCluster and AuxOffset locate the file's first entry slot, which is its first long-name
    // piece when it has one.
    r.RecordSector = -1;
}

const SharedText& FatFolderWalk::FolderOf(Frame& f) {
    Catalogue& cat = ctx_.catalogue;
    // The folder text is interned once per frame and then shared by every record of that folder.
    if (!f.folder) f.folder = cat.InternFolder(cat.FolderPath(ctx_.drive, ctx_.driveIndex, f.id));
    return f.folder;
}

// A $I file the bin still lists: its item may have been deleted on its own.
void FatFolderWalk::NoteLiveBinIndex(Frame& f, const FatDirEntry& e, const EntryFacts& facts) {
    // The list is capped at kMaxLiveBinIndexes, and only folders of the Vista bin kind are
    // considered.
    if (liveBinIndexes_.size() >= kMaxLiveBinIndexes ||
        RecycleBinNames::BinKind(f.path) != RecycleBinKind::Vista)
        return;
    FileInfo r;
    r.DriveIndex = ctx_.driveIndex;
    r.DriveLetter = ctx_.drive.Letter;
    FillEntryFields(r, f, e, facts, 0, 0);
    r.Folder = FolderOf(f);
    r.Location = e.FirstCluster(fat32_);
    r.Exists = true;
    liveBinIndexes_.push_back(std::move(r));
}

void FatFolderWalk::MakeRecord(Frame& f, const FatDirEntry& e, const EntryFacts& facts, double created,
                               double modified) {
    const std::uint32_t first = e.FirstCluster(fat32_);
    if (mode_ == Mode::EraseList) {
        if (!eraseList_) return;
        // The erase list takes the walk's own path text and does not touch the catalogue.
        if (!f.folder) f.folder = std::make_shared<const std::string>(f.path);
        FileInfo r;
        r.DriveIndex = ctx_.driveIndex;
        r.DriveLetter = ctx_.drive.Letter;
        FillEntryFields(r, f, e, facts, created, modified);
        r.RecordId = static_cast<std::int32_t>(eraseList_->size());
        // Here Location is the byte offset of the entry slot within the volume, not a cluster
        // number.
        r.Location =
            (f.rootRegion ? source_.RootRegionOffset() : source_.ClusterOffset(facts.cluster)) + facts.pos;
        r.Condition = 0;
        eraseList_->push_back(std::move(r));
        return;
    }
    Catalogue& cat = ctx_.catalogue;
    FolderOf(f);
    const std::size_t position = cat.Count();
    FileInfo& r = ctx_.AddFoundFile();
    FillEntryFields(r, f, e, facts, created, modified);
    r.RecordId = static_cast<std::int32_t>(position);
    r.Location = first;
    r.Selected = 0;
    r.Encrypted = false;
    // Without a rater, every record gets condition 0.
    r.Condition = rater_ ? static_cast<std::int8_t>(
                               rater_->FirstConditionPass(first, static_cast<std::uint32_t>(position), r.Name,
                                                          e.CreatedHundredths(), created, r.Size))
                         : std::int8_t{0};
    // The loader is called only if RestoreName needs the index; it reads from the live folder f.
    if (RecycleBinNames::IsRecycleFolder(r.FolderText()))
        recycleBin_.RestoreName(r, cat,
                                [&](std::vector<std::uint8_t>& bytes) { return LoadRecycleIndex(f, bytes); });
    cat.CommitFoundFile();
}

bool FatFolderWalk::LoadRecycleIndex(const Frame& f, std::vector<std::uint8_t>& bytes) {
    // The index is a live file of the recycle folder itself: find its short entry.
    std::vector<std::uint32_t> seen{f.cluster};
    Cursor k;
    k.first = k.cur = f.cluster;
    k.rootRegion = f.rootRegion;
    // A new list is used and k.deleted is left false, so links are followed as in a live folder.
    // seenByDepth_ is not touched here.
    k.seen = &seen;
    FatDirEntry e;
    while (Next(k, e)) {
        // A first byte of 0 ends the search.
        if (e.First() == 0) break;
        const std::uint8_t attr = e.Attributes();
        if (e.Deleted() || e.IsLongNamePiece() || (attr & (kAttrFolder | kAttrVolume))) continue;
        const std::string_view base = ShortBase(e);
        // The index file must have exactly kRecycleIndexName's base and no extension, meaning byte
        // 8, the extension's first byte, is a space.
        if (base.size() != kRecycleIndexName.size() || e.bytes[8] != ' ') continue;
        bool same = true;
        for (std::size_t i = 0; i < base.size(); ++i)
            same = same && AsciiUpper(base[i]) == kRecycleIndexName[i];
        if (same)
            return volume_ && volume_->ReadChain(e.FirstCluster(fat32_), e.Size(), kMaxIndexBytes, bytes);
    }
    return false;
}

} // namespace dorvane
