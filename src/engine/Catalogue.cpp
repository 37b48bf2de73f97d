/*
 * Keeps every file record a scan finds, together with the folders, the drives the records refer
 * to, a view of row positions and the running total of checked files. Records live in chunked
 * storage whose addresses never move, and a slot array of pointers reaches them. A scanning thread
 * fills a slot with AddFoundFile and publishes it with CommitFoundFile through a release store of
 * count, which Count pairs with an acquire load. Drives sit behind their own mutex, so they can be
 * marked gone while a worker reads them. BuildView chooses the rows, and each selection call walks
 * those rows, keeps the total and reports through onSelectAllChanged.
 */
#include "engine/Catalogue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "engine/CatalogueSort.h"
#include "engine/FolderIdIndex.h"

namespace dorvane {
namespace {

// Records live in chunks so that a million finds cost a few hundred allocations and
// their addresses never move. Chunks start small and double, so a scan that finds little
// costs little.
constexpr std::size_t kFirstChunkRecords = 64;
// Doubling stops here: chunks run 64, 128 and so on up to 8192 records, so past 16320 records each
// new chunk adds 8192.
constexpr std::size_t kMaxChunkRecords = 8192;
// The slot array starts at this many pointers and doubles whenever it is full.
constexpr std::size_t kFirstSlots = 1024;

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Sizes come from disk and may be absurd; the running total saturates instead of
// overflowing.
std::int64_t AddSaturated(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    // On overflow the sign of b gives the direction, because adding a positive b can only overflow
    // upward.
    return b > 0 ? INT64_MAX : INT64_MIN;
}
std::int64_t SubSaturated(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    // Subtracting a negative b can only overflow upward, and subtracting a positive one only
    // downward.
    return b < 0 ? INT64_MAX : INT64_MIN;
}

} // namespace

struct Catalogue::Impl {
    // File list: slots 0..count-1 are committed; slot count may hold the record being filled.
    std::vector<FileInfo*> slots;
    std::atomic<std::size_t> count{0};
    std::vector<std::unique_ptr<FileInfo[]>> chunks;
    std::size_t chunkSize = 0; // records in the last chunk
    std::size_t chunkUsed = 0; // of them handed out
    // The file list's size as callers see it: it grows by kFileGrowth slots at a time,
    // while the slot array itself grows as records come.
    std::size_t capacity = 0;
    // Taken when the slot array moves.
    std::mutex slotsMutex;

    // The drives of the records, by DriveIndex. The window's thread takes them in and marks
    // them gone while a worker reads them.
    std::vector<std::shared_ptr<CatalogueDrive>> drives;
    mutable std::mutex drivesMutex;

    // Each key views the buffer of the shared string it maps to, so a key stays valid for as long
    // as the map holds its value.
    std::unordered_map<std::string_view, SharedText> folderTexts;

    std::vector<FolderInfo> folders;
    FolderIdIndex listIndex;
    std::vector<std::vector<FolderInfo>> folderTables; // by drive index
    // One index per drive index, created empty by the first FolderPath call for that drive.
    std::unordered_map<std::size_t, FolderIdIndex> tableIndexes;

    // These are positions into the slot array, not record pointers. A sort reorders the slots, so
    // after SortCatalogue each row refers to whatever record now sits at its position.
    std::vector<std::uint32_t> viewRows;
    std::int32_t viewFolderId = 0;
    char viewDriveLetter = 0;
    std::uint32_t viewTypeCode = 0;
    std::int64_t selectedBytes = 0;

    FileInfo* NewRecord() {
        // A fresh chunk is made only when the current one is used up. Earlier chunks stay, so
        // pointers already handed out stay valid.
        if (chunkUsed == chunkSize) {
            chunkSize = chunks.empty() ? kFirstChunkRecords : std::min(chunkSize * 2, kMaxChunkRecords);
            chunks.push_back(std::make_unique<FileInfo[]>(chunkSize));
            chunkUsed = 0;
        }
        return &chunks.back()[chunkUsed++];
    }
};

Catalogue::Catalogue() : impl_(std::make_unique<Impl>()) {}
Catalogue::~Catalogue() = default;

// --- found files -----------------------------------------------------------------------

FileInfo& Catalogue::AddFoundFile(std::uint8_t driveIndex, char driveLetter) {
    Impl& m = *impl_;
    const std::size_t count = m.count.load(std::memory_order_relaxed);
    // Capacity rises by kFileGrowth each time count reaches it: at count 0 it becomes 1,000,000,
    // and at count 1,000,000 it becomes 2,000,000.
    if (m.capacity < count + 1) m.capacity += kFileGrowth;
    if (m.slots.size() < count + 1) {
        // The slot vector may reallocate here, so the resize is done under slotsMutex. Example:
        // 1024 slots full at count 1024 grow to 2048.
        std::lock_guard lock(m.slotsMutex);
        m.slots.resize(std::max(kFirstSlots, m.slots.size() * 2), nullptr);
    }
    FileInfo*& slot = m.slots[count];
    // A slot that already holds a record was handed out before without a commit, so its record is
    // reset and reused instead of a new one being taken.
    if (slot)
        *slot = FileInfo{};
    else
        slot = m.NewRecord();
    slot->DriveIndex = driveIndex;
    slot->DriveLetter = driveLetter;
    return *slot;
}

void Catalogue::CommitFoundFile() {
    Impl& m = *impl_;
    const std::size_t count = m.count.load(std::memory_order_relaxed);
    // Nothing is committed unless a slot was prepared at count. The release store makes the filled
    // record visible to a thread that loads Count with acquire before it calls At.
    if (count < m.slots.size() && m.slots[count]) m.count.store(count + 1, std::memory_order_release);
}

std::size_t Catalogue::Count() const {
    return impl_->count.load(std::memory_order_acquire);
}
FileInfo& Catalogue::At(std::size_t pos) {
    // There is no bounds check, so pos must be below Count().
    return *impl_->slots[pos];
}
const FileInfo& Catalogue::At(std::size_t pos) const {
    return *impl_->slots[pos];
}
std::size_t Catalogue::Capacity() const {
    return impl_->capacity;
}

SharedText Catalogue::InternFolder(std::string_view folder) {
    auto& texts = impl_->folderTexts;
    if (auto it = texts.find(folder); it != texts.end()) return it->second;
    auto text = std::make_shared<const std::string>(folder);
    // The key views the new string's own buffer, which the shared pointer keeps alive and in
    // place.
    texts.emplace(std::string_view(*text), text);
    return text;
}

// --- folders ---------------------------------------------------------------------------

std::int32_t Catalogue::RegisterFolder(std::int32_t position, std::int32_t location, const std::string& name,
                                       bool deleted, std::int32_t parentId) {
    auto& folders = impl_->folders;
    FolderInfo f;
    // Ids start at kRootFolderId, so position 0 gets id 5, which FolderPath treats as the root and
    // stops at.
    f.Id = position + kRootFolderId;
    f.Location = location;
    f.ParentId = parentId;
    f.Name = name;
    f.Deleted = deleted ? 1 : 0;
    folders.push_back(std::move(f));
    return folders.back().Id;
}

std::vector<FolderInfo>& Catalogue::Folders() {
    return impl_->folders;
}

void Catalogue::ClearFolders() {
    impl_->folders.clear();
}

std::vector<FolderInfo>& Catalogue::FolderTable(std::size_t driveIndex) {
    auto& tables = impl_->folderTables;
    // A reference from an earlier call must not be kept across a call with a larger driveIndex,
    // because this resize may move the tables.
    if (driveIndex >= tables.size()) tables.resize(driveIndex + 1);
    return tables[driveIndex];
}

std::string Catalogue::FolderPath(const DriveInfo& drive, std::size_t driveIndex, std::int32_t folderId) {
    Impl& m = *impl_;
    const auto& folders = m.folders;
    auto& table = FolderTable(driveIndex);
    // operator[] creates an empty index for a drive first seen here.
    FolderIdIndex& tableIndex = m.tableIndexes[driveIndex];
    std::string tail;
    // The cursor walks the folder list backwards only; -1 once it ran off the start.
    std::ptrdiff_t cursor = static_cast<std::ptrdiff_t>(folders.size()) - 1;
    std::int32_t id = folderId;
    // At most kFolderPathSteps folders are walked, so a parent loop in damaged data ends after 20
    // steps and leaves the path cut at its top.
    for (int step = 0; step < kFolderPathSteps && id != kRootFolderId; ++step) {
        // The drive's table is checked first, so a folder looked up before is found there without
        // a list search.
        if (const std::size_t hit = tableIndex.First(table, id); hit != FolderIdIndex::npos) {
            tail.insert(0, table[hit].Name + '\\');
            id = table[hit].ParentId;
            continue;
        }
        if (cursor < 0) continue; // unknown id: this step makes no progress
        // The search is bounded by the cursor, and the cursor only moves backwards through the
        // folder list.
        const std::size_t found = m.listIndex.LastAtOrBefore(folders, id, static_cast<std::size_t>(cursor));
        if (found == FolderIdIndex::npos) {
            // A miss ends every further list search for this path; the remaining steps only retry
            // the table.
            cursor = -1;
            continue;
        }
        cursor = static_cast<std::ptrdiff_t>(found);
        // The copy, stamped with the drive's file-system type and letter, goes into the drive's
        // table, so the next lookup of this id hits the table.
        FolderInfo copy = folders[found];
        copy.FsType = drive.FsType;
        copy.DriveLetter = drive.Letter;
        tail.insert(0, copy.Name + '\\');
        id = copy.ParentId;
        table.push_back(std::move(copy));
    }
    // Example: letter 'c' with folder Work under Docs under the root gives tail "Work\", then
    // "Docs\Work\", and the path "C:\Docs\Work\".
    std::string path(1, Upper(drive.Letter));
    path += ":\\";
    path += tail;
    return path;
}

// --- drives ----------------------------------------------------------------------------

std::shared_ptr<CatalogueDrive> Catalogue::Drive(std::size_t index) const {
    const Impl& m = *impl_;
    std::lock_guard lock(m.drivesMutex);
    // The caller gets its own shared pointer, so the drive outlives a later ClearCatalogue or
    // TakeDrive while the caller holds it.
    return index < m.drives.size() ? m.drives[index] : nullptr;
}

std::shared_ptr<CatalogueDrive> Catalogue::TakeDrive(std::size_t index, const DriveInfo& listed) {
    Impl& m = *impl_;
    // The drive is built outside the lock; only the slot assignment needs drivesMutex.
    auto drive = std::make_shared<CatalogueDrive>(listed);
    std::lock_guard lock(m.drivesMutex);
    if (index >= m.drives.size()) m.drives.resize(index + 1);
    m.drives[index] = drive;
    return drive;
}

bool Catalogue::DriveGone(std::size_t index) const {
    // Index kDriveGone counts as gone without any lookup; an index with no drive taken in is not
    // gone here.
    if (index == kDriveGone) return true;
    const auto drive = Drive(index);
    return drive && drive->gone.load();
}

void Catalogue::RemoveDrive(const TDriveInfoArray& listed) {
    Impl& m = *impl_;
    std::lock_guard lock(m.drivesMutex);
    for (const auto& d : m.drives) {
        // A drive already gone stays gone, even if a later list holds its volume again.
        if (!d || d->gone.load()) continue;
        // Drives are matched by device, offset, length and the unallocated flag, not by letter, so
        // a drive whose letter changed is still present.
        const bool still = std::any_of(listed.begin(), listed.end(),
                                       [&](const DriveInfo& l) { return SameVolume(l, d->drive); });
        if (!still) d->gone = true;
    }
}

// --- whole catalogue -------------------------------------------------------------------

void Catalogue::ClearCatalogue() {
    Impl& m = *impl_;
    {
        std::lock_guard lock(m.drivesMutex);
        m.drives.clear();
    }
    {
        std::lock_guard lock(m.slotsMutex);
        m.count.store(0, std::memory_order_release);
        // Swapping with an empty vector frees the slot array's memory, which clear would keep.
        // Count is set to 0 before the slots go.
        std::vector<FileInfo*>().swap(m.slots);
    }
    // Records are freed with their chunks, so references returned earlier by AddFoundFile or At
    // must not be used after this.
    m.chunks.clear();
    m.chunkSize = m.chunkUsed = 0;
    m.capacity = 0;
    m.folderTexts.clear();
    // The folder list itself is not cleared here; ClearFolders does that.
    m.tableIndexes.clear();
    std::vector<std::uint32_t>().swap(m.viewRows);
    std::vector<std::vector<FolderInfo>>().swap(m.folderTables);
}

void Catalogue::SortCatalogue(int column, int direction) {
    Impl& m = *impl_;
    // Only the committed slots are sorted, in place. The view rows keep their positions, so the
    // view needs a rebuild to follow the new order.
    SortFileRecords(std::span<FileInfo*>(m.slots.data(), m.count.load()), column, direction);
}

// --- view ------------------------------------------------------------------------------

void Catalogue::BuildView(std::int32_t folderId, char driveLetter, std::uint32_t typeCode,
                          const TDriveInfoArray& drives, const FilterPredicate& accept) {
    Impl& m = *impl_;
    m.viewFolderId = folderId;
    m.viewDriveLetter = driveLetter;
    m.viewTypeCode = typeCode;

    // Indexed by the letter's byte value, so every char fits the 256 entries.
    std::array<bool, 256> letterKnown{};
    for (const DriveInfo& d : drives)
        letterKnown[static_cast<unsigned char>(d.Letter)] = true;
    // A record's drive is the catalogue's; an index it holds no drive for is the list's.
    std::array<bool, 256> gone{};
    {
        std::lock_guard lock(m.drivesMutex);
        // Example with 3 listed drives and drives taken in at indexes 0 and 1: indexes 0 and 1 use
        // their gone flags, index 2 is not gone, and indexes 3 to 255 are gone.
        for (std::size_t i = 0; i < gone.size(); ++i)
            gone[i] = i < m.drives.size() && m.drives[i] ? m.drives[i]->gone.load() : i >= drives.size();
    }
    gone[kDriveGone] = true;

    const std::size_t count = m.count.load();
    auto& rows = m.viewRows;
    rows.clear();
    // The reservation rounds up to whole kFileGrowth steps, at least one: 1,500,000 records
    // reserve 2,000,000 rows.
    const std::size_t steps = (count + kFileGrowth - 1) / kFileGrowth;
    rows.reserve(std::max<std::size_t>(1, steps) * kFileGrowth);

    const bool byFolder = folderId != 0;
    const bool all = !byFolder && typeCode == 0;
    // Type codes 0xFF00 to 0xFFEF pick a category, which is 0 to 0xEF; category is read only when
    // byCategory holds.
    const bool byCategory = !byFolder && typeCode >= 0xFF00 && typeCode <= 0xFFEF;
    const unsigned category = typeCode - 0xFF00;
    constexpr std::size_t kAhead = 16; // records lie anywhere in memory once sorted
    for (std::size_t pos = 0; pos < count; ++pos) {
        // Prefetches reach 16 records ahead and touch only the fields this build will read.
        if (pos + kAhead < count) {
            const auto* ahead = reinterpret_cast<const char*>(m.slots[pos + kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + offsetof(FileInfo, RunsPending));
            if (byCategory) __builtin_prefetch(ahead + offsetof(FileInfo, Categories));
            if (accept) __builtin_prefetch(ahead + offsetof(FileInfo, Folder)); // the filter's path test
        }
        // A filter reads the name text, which lies elsewhere; its record came in by now.
        if (accept && pos + kAhead / 2 < count) __builtin_prefetch(m.slots[pos + kAhead / 2]->Name.data());
        const FileInfo& f = *m.slots[pos];
        if (f.Name.empty()) continue;
        if (gone[f.DriveIndex]) continue;
        if (!letterKnown[static_cast<unsigned char>(f.DriveLetter)]) continue;
        if (byFolder) {
            if (f.ParentId != folderId || f.DriveLetter != driveLetter) continue;
        } else if (!all) {
            // A nonzero type code outside the category range must equal the record's TypeIndex
            // exactly.
            if (byCategory ? !f.InCategory(category) : f.TypeIndex != typeCode) continue;
        }
        if (accept && !accept(f)) continue;
        rows.push_back(static_cast<std::uint32_t>(pos));
    }
    // The callback also runs for an empty view, and then receives false.
    if (onSelectAllChanged) onSelectAllChanged(AllRowsSelected());
}

void Catalogue::RebuildView(const TDriveInfoArray& drives, const FilterPredicate& accept) {
    BuildView(impl_->viewFolderId, impl_->viewDriveLetter, impl_->viewTypeCode, drives, accept);
}

const std::vector<std::uint32_t>& Catalogue::ViewRows() const {
    return impl_->viewRows;
}

FileInfo* Catalogue::RowRecord(std::size_t row) {
    Impl& m = *impl_;
    if (row >= m.viewRows.size()) return nullptr;
    const std::size_t pos = m.viewRows[row];
    // A row whose position is no longer committed, as after ClearCatalogue without a rebuild, also
    // gives null.
    return pos < m.count.load() ? m.slots[pos] : nullptr;
}

std::int32_t Catalogue::ViewFolderId() const {
    return impl_->viewFolderId;
}
char Catalogue::ViewDriveLetter() const {
    return impl_->viewDriveLetter;
}
std::uint32_t Catalogue::ViewTypeCode() const {
    return impl_->viewTypeCode;
}

// --- selection -------------------------------------------------------------------------

namespace {
void Finish(std::int64_t& selectedBytes) {
    // Totals below 0 become 0. Example: unchecking a 500-byte file while the total is 300 would
    // leave -200.
    if (selectedBytes <= 0) selectedBytes = 0;
}
} // namespace

void Catalogue::ToggleRow(std::size_t row) {
    if (FileInfo* f = RowRecord(row)) {
        f->Selected = f->Selected ? 0 : 1;
        // Toggling changes the total by this one file's size only.
        impl_->selectedBytes = f->Selected ? AddSaturated(impl_->selectedBytes, f->Size)
                                           : SubSaturated(impl_->selectedBytes, f->Size);
    }
    Finish(impl_->selectedBytes);
    if (onSelectAllChanged) onSelectAllChanged(AllRowsSelected());
}

void Catalogue::SelectAll(bool selected) {
    Impl& m = *impl_;
    // The total restarts at 0 and covers only files in the view. When unchecking, the subtractions
    // only push it negative, and Finish brings it back to 0.
    m.selectedBytes = 0;
    for (std::size_t row = 0; row < m.viewRows.size(); ++row) {
        FileInfo* f = RowRecord(row);
        if (!f) continue;
        f->Selected = selected ? 1 : 0;
        m.selectedBytes =
            selected ? AddSaturated(m.selectedBytes, f->Size) : SubSaturated(m.selectedBytes, f->Size);
    }
    Finish(m.selectedBytes);
    if (onSelectAllChanged) onSelectAllChanged(AllRowsSelected());
}

void Catalogue::SelectFolder(std::int32_t folderId, bool selected) {
    Impl& m = *impl_;
    const std::uint8_t want = selected ? 1 : 0;
    for (std::size_t row = 0; row < m.viewRows.size(); ++row) {
        FileInfo* f = RowRecord(row);
        // Rows already in the wanted state are skipped, so the total changes only by the files
        // that actually flip.
        if (!f || (folderId != 0 && f->ParentId != folderId) || f->Selected == want) continue;
        f->Selected = want;
        m.selectedBytes =
            selected ? AddSaturated(m.selectedBytes, f->Size) : SubSaturated(m.selectedBytes, f->Size);
    }
    Finish(m.selectedBytes);
    if (onSelectAllChanged) onSelectAllChanged(AllRowsSelected());
}

void Catalogue::ReverseSelection() {
    Impl& m = *impl_;
    // The total is recounted from the files checked after the flip, so files outside the view drop
    // out of it.
    m.selectedBytes = 0;
    for (std::size_t row = 0; row < m.viewRows.size(); ++row) {
        FileInfo* f = RowRecord(row);
        if (!f) continue;
        f->Selected = f->Selected ? 0 : 1;
        if (f->Selected) m.selectedBytes = AddSaturated(m.selectedBytes, f->Size);
    }
    Finish(m.selectedBytes);
    if (onSelectAllChanged) onSelectAllChanged(AllRowsSelected());
}

std::int64_t Catalogue::SelectedBytes() const {
    return impl_->selectedBytes;
}

void Catalogue::SetSelectedBytes(std::int64_t bytes) {
    impl_->selectedBytes = bytes;
    Finish(impl_->selectedBytes);
}

bool Catalogue::AllRowsSelected() const {
    const Impl& m = *impl_;
    if (m.viewRows.empty()) return false;
    const std::size_t count = m.count.load();
    for (std::uint32_t pos : m.viewRows)
        if (pos >= count || !m.slots[pos]->Selected) return false;
    return true;
}

std::string Catalogue::SelectedTotalText(const Texts& texts) const {
    // A total of 0 gives an empty text rather than a zero size.
    if (impl_->selectedBytes <= 0) return {};
    return texts.Msg(msg::TotalFileSize, FormatSize(impl_->selectedBytes, texts));
}

} // namespace dorvane
