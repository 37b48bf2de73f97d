/*
 * Examines blocks read by the cluster scan for NTFS file records. Start must run first: it resets
 * the drive's found lists and sizes the record step and the table of record numbers already seen.
 * ExamineRecordBlock walks each block and hands anything that is not taken to handOn_. Examine
 * files extension records and $MFT positions in the drive, deleted or existing folders in the
 * folder table, and user files in the catalogue. AddOrphanFolders, RawFolderPath and FinishFile
 * then give each file a folder path, its size and a condition, and ReleaseSeen frees the duplicate
 * check.
 */
#include "ntfs/FoundRecords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/ByteReader.h"
#include "base/CheckedMath.h"
#include "base/MessageIds.h"
#include "base/NoCase.h"
#include "base/Utf16.h"
#include "engine/HeaderCheck.h"
#include "ntfs/EfsRestore.h"
#include "ntfs/FoundClusters.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsLayout.h"
#include "ntfs/NtfsTime.h"
#include "ntfs/RunList.h"
#include "volume/NtfsBootSector.h"

namespace dorvane {

using namespace ntfs;

namespace {

// Initial size of the seen bit map, and the least value seenCap_ takes.
constexpr std::size_t kSeenStart = 1'000'000;
// Numbers beyond what the volume could hold go to a set; the bit map never passes this.
constexpr std::size_t kSeenBitsMax = std::size_t{1} << 32;
constexpr std::size_t kExtensionRecordsMax = 65536;
constexpr std::size_t kMftPositionsMax = 4096;
constexpr std::size_t kDataRefsMax = 4096;
constexpr std::uint64_t kListBytesMax = 256 * 1024;
// Record numbers below this are passed on rather than catalogued, and folders below it are not
// added.
constexpr std::uint32_t kFirstUserRecord = 17;
// Also the starting value of highest_. Parents below it end a folder path and, for a Win32 name,
// stand for the root.
constexpr std::int64_t kFirstFreeRecord = 24;
constexpr unsigned kRecordNumber = 0x2C;
// These are the last words of the first two 512-byte sectors. Before fix-ups both hold the update
// sequence number, so a difference shows a record written only in part.
constexpr unsigned kTornWordA = 510;
constexpr unsigned kTornWordB = 1022;
constexpr unsigned kMinRecordBytes = 1024;
constexpr unsigned kMaxRecordBytes = 65536;
constexpr std::uint16_t kFlagEncrypted = 0x4000;
constexpr std::uint16_t kFlagCompressedLznt1 = 0x0001;

constexpr std::array<std::string_view, 22> kSystemNames = {
    "$MFT",     "$MFTMirr", "$LogFile", "$Volume",     "$AttrDef",    ".",      "$Bitmap",  "$Boot",
    "$BadClus", "$Quota",   "$Secure",  "$UpCase",     "$Extend",     "$ObjId", "$Reparse", "$UsnJrnl",
    "$Tops",    "$Txf",     "$TxfLog",  "$TxfLog.blf", "$RmMetadata", "$Repair"};

// The list is matched exactly, while the prefix test ignores case.
bool SystemName(std::string_view name) {
    return std::find(kSystemNames.begin(), kSystemNames.end(), name) != kSystemNames.end() ||
           StartsWithNoCase(name, "$TxfLogContainer");
}

std::uint32_t UsableRecordBytes(std::uint32_t bytes) {
    // 4096 is kept, while 3000, 0 or 131072 fall back to 1024.
    const bool power = bytes != 0 && (bytes & (bytes - 1)) == 0;
    return power && bytes >= kMinRecordBytes && bytes <= kMaxRecordBytes ? bytes : kMinRecordBytes;
}

// The record's fix-ups, refused when an entry or the word it replaces lies outside the
// record (a found record's header is as untrusted as its body).
bool ApplyFoundFixups(std::span<std::uint8_t> record) {
    const ByteReader r(record);
    const std::uint32_t usa = r.u16(record::kUsaOffset);
    const std::uint32_t count = r.u16(record::kUsaCount);
    if (count == 0) return false;
    // The update sequence array must lie inside the record, and the count - 1 strides it patches
    // must fit within the record's size.
    if (!r.has(usa, 2ull * count) || std::uint64_t{kFixupStride} * (count - 1) > record.size()) return false;
    ApplyFixups(record);
    return true;
}

// Not a record: no signature, a torn write, header offsets outside it, or fix-ups that
// do not fit. Fix-ups are applied to rec when it is one.
bool TakeFoundRecord(std::span<std::uint8_t> rec) {
    const ByteReader r(rec);
    // The torn-write test is made before fix-ups replace those words.
    if (!IsFileRecord(r) || r.u16(kTornWordA) != r.u16(kTornWordB)) return false;
    // Offsets equal to the size are refused too, since nothing could start there.
    if (r.u16(record::kFirstAttribute) >= rec.size() || r.u16(record::kUsaOffset) >= rec.size()) return false;
    return ApplyFoundFixups(rec);
}

// The first attribute of this type, named or not.
std::optional<Attribute> FirstOfType(const ByteReader& rec, std::uint32_t type) {
    AttributeWalker walk(rec);
    while (auto a = walk.Next())
        if (a->Type() == type) return a;
    return std::nullopt;
}

struct FoundName {
    ByteReader Name;
    std::uint32_t Parent = 0;
};

// Win32 (or Win32 and DOS) first, then DOS, then POSIX; the first of each kind.
bool ChooseFoundName(const ByteReader& rec, FoundName& out, bool posix) {
    std::optional<FoundName> choice[3];
    AttributeWalker walk(rec);
    while (auto a = walk.Next()) {
        if (a->Type() != kFileName || a->NonResident()) continue;
        const ByteReader v = a->Value();
        if (!v.has(0, filename::kName)) continue;
        const std::uint8_t ns = v.u8(filename::kNamespace);
        // Namespace bit 0 (values 1 and 3) ranks as Win32, value 2 as DOS, 0 as POSIX; any other
        // value is ignored.
        const int rank = (ns & 1) ? 0 : (ns & 2) ? 1 : ns == 0 ? 2 : -1;
        if (rank < 0 || choice[rank]) continue;
        FoundName n;
        // The name length counts UTF-16 units, two bytes each.
        n.Name = v.sub(filename::kName, std::uint64_t{v.u8(filename::kNameLength)} * 2);
        const std::uint64_t parent = v.u64(filename::kParent);
        // The cast keeps only the low 32 bits of the parent reference.
        n.Parent = rank == 0 && parent < static_cast<std::uint64_t>(kFirstFreeRecord)
                       ? kRootRecord
                       : static_cast<std::uint32_t>(parent);
        choice[rank] = n;
    }
    // Rank 2, POSIX, is tried only when posix is set; a name of length zero never wins.
    for (int rank = 0; rank < (posix ? 3 : 2); ++rank) {
        if (choice[rank] && choice[rank]->Name.size() > 0) {
            out = *choice[rank];
            return true;
        }
    }
    return false;
}

std::int64_t SizeBelow(std::int64_t size, std::int64_t totalBytes) {
    // A negative size, or one not below the volume's bytes, reads as 0; so does any size when
    // totalBytes is 0 or less.
    return size >= 0 && size < totalBytes ? size : 0;
}

// Where the volume of a "$MFT" record 0 found at sector starts: the record lies at its
// MFT's first cluster, which its own first run names. Nothing for a record that says
// otherwise than a sound $MFT would.
std::optional<std::int64_t> MftVolumeOffset(const ByteReader& rec, std::int64_t sector,
                                            std::uint32_t sectorBytes) {
    const auto data = FirstOfType(rec, kData);
    if (!data || !data->NonResident() || data->FirstVcn() != 0 || data->LastVcn() < 0) return std::nullopt;
    const auto clusters = CheckedAdd<std::int64_t>(data->LastVcn(), 1);
    const std::int64_t allocated = data->AllocatedSize();
    if (!clusters || allocated <= 0 || allocated % *clusters != 0) return std::nullopt;
    // allocated 262144 with LastVcn 63 gives 64 clusters of 4096 bytes.
    const std::int64_t clusterBytes = allocated / *clusters;
    if (clusterBytes < 512 || static_cast<std::uint64_t>(clusterBytes) > kMaxNtfsClusterBytes ||
        !std::has_single_bit(static_cast<std::uint64_t>(clusterBytes)))
        return std::nullopt;
    std::vector<Run> runs;
    DecodeRuns(*data, runs);
    if (runs.empty() || runs.front().Hole()) return std::nullopt;
    const auto at = CheckedMul(sector, std::int64_t{sectorBytes});
    const auto mft = CheckedMul(runs.front().Lcn, clusterBytes);
    if (!at || !mft || *mft > *at) return std::nullopt;
    // A first run at LCN 786432 with 4096-byte clusters puts the MFT at byte 3221225472. Found at
    // sector 6293504 (byte 3222274048), the volume starts 1048576 bytes into the region.
    return *at - *mft;
}

} // namespace

FoundRecords::FoundRecords(ScanContext& ctx) : ctx_(ctx), bias_(static_cast<int>(-ctx.utcOffset / 60)) {}

void FoundRecords::Start() {
    DriveInfo& d = ctx_.drive;
    d.ExtensionRecords.clear();
    d.MftPositions.clear();
    d.MftStarts.clear();
    recordBytes_ = UsableRecordBytes(d.RecordBytes);
    const std::uint64_t cluster = std::uint64_t{d.NtfsSectorsPerCluster} * d.SectorBytes;
    // A 4096-byte cluster with 1024-byte records steps 1024, a 512-byte cluster steps 512, and an
    // unknown cluster size steps one record.
    step_ = cluster == 0 ? recordBytes_
                         : static_cast<std::uint32_t>(std::min<std::uint64_t>(cluster, recordBytes_));
    if (step_ < 512) step_ = 512;
    scratch_.assign(recordBytes_, 0);
    const std::uint64_t volumeRecords =
        d.TotalBytes > 0 ? static_cast<std::uint64_t>(d.TotalBytes) / recordBytes_ + 1 : 0;
    // A 100 GB volume with 1024-byte records gives a cap of 97656251 bits; the bit map starts at
    // 1000000 and grows only as numbers need it.
    seenCap_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(volumeRecords, kSeenStart), kSeenBitsMax));
    seen_.assign(kSeenStart, false);
    seenFar_.clear();
    highest_ = kFirstFreeRecord;
    extensionAt_.clear();
    paths_.clear();
    folderAt_.clear();
    // Folders already in the table are indexed, so found ones with the same number are not added
    // again.
    auto& table = ctx_.FolderTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        folderAt_.emplace(table[i].Id, i);
}

void FoundRecords::ReleaseSeen() {
    // Swapping with empty containers frees their memory, which clear() would keep.
    std::vector<bool>().swap(seen_);
    std::unordered_set<std::uint32_t>().swap(seenFar_);
}

bool FoundRecords::Seen(std::uint32_t n) {
    if (n < seenCap_) {
        if (n >= seen_.size())
            seen_.resize(
                std::min<std::size_t>(std::max<std::size_t>(seen_.size() * 2, std::size_t{n} + 1), seenCap_),
                false);
        if (seen_[n]) return true;
        seen_[n] = true;
        return false;
    }
    // Numbers at or past the cap go to the set instead.
    return !seenFar_.insert(n).second;
}

std::size_t FoundRecords::ExamineRecordBlock(const std::uint8_t* block, std::size_t length,
                                             std::int64_t startSector) {
    std::size_t added = 0;
    blockStart_ = startSector;
    if (length < recordBytes_) {
        // A block shorter than one record is passed on whole and yields no files.
        if (handOn_) handOn_(block, length, startSector);
        return 0;
    }
    const std::uint32_t sector = ctx_.drive.SectorBytes ? ctx_.drive.SectorBytes : 512;
    // Bytes after the last position that still holds a whole record are not examined.
    for (std::size_t pos = 0; pos + recordBytes_ <= length; pos += step_) {
        const std::uint8_t* at = block + pos;
        const std::int64_t atSector = startSector + static_cast<std::int64_t>(pos / sector);
        // Most positions are no record: they go on untouched, without a copy.
        if (std::memcmp(at, "FILE", 4) != 0) {
            HandOn(at, atSector);
            continue;
        }
        Examine(at, atSector, added);
    }
    return added;
}

void FoundRecords::Examine(const std::uint8_t* at, std::int64_t sector, std::size_t& added) {
    DriveInfo& d = ctx_.drive;
    // Fix-ups change the bytes, so they work on a copy; at stays untouched for HandOn.
    std::memcpy(scratch_.data(), at, recordBytes_);
    if (!TakeFoundRecord(scratch_)) {
        HandOn(at, sector);
        return;
    }
    const ByteReader rec(scratch_.data(), scratch_.size());
    // A nonzero base reference marks an extension record, kept for the base record that points to
    // it.
    if (rec.u64(record::kBaseRecord) != 0) {
        const auto data = FirstOfType(rec, kData);
        // An encrypted file's $EFS stream may live in an extension record of its own.
        if (!data && !HoldsEfsStream(rec)) {
            HandOn(at, sector);
            return;
        }
        if (d.ExtensionRecords.size() < kExtensionRecordsMax) {
            FoundExtensionRecord e;
            e.Number = rec.u32(kRecordNumber);
            e.Base = rec.u32(record::kBaseRecord);
            e.Size = data ? SizeBelow(data->StreamSize(), d.TotalBytes) : 0;
            e.Record = scratch_;
            // emplace keeps the first index when a record number comes again.
            extensionAt_.emplace(e.Number, d.ExtensionRecords.size());
            d.ExtensionRecords.push_back(std::move(e));
        }
        return;
    }
    FoundName chosen;
    if (!ChooseFoundName(rec, chosen, true)) {
        HandOn(at, sector);
        return;
    }
    const auto info = FirstOfType(rec, kStandardInformation);
    // A record without a resident standard information attribute is dropped, not passed on.
    if (!info || info->NonResident()) return;
    std::string name;
    AppendUtf16Le(chosen.Name, name);
    if (name == "$MFT" && d.MftPositions.size() < kMftPositionsMax) {
        // The block's start sector is stored, not the record's own sector.
        d.MftPositions.push_back(blockStart_);
        if (rec.u32(kRecordNumber) == 0)
            if (const auto offset = MftVolumeOffset(rec, sector, d.SectorBytes ? d.SectorBytes : 512))
                d.MftStarts.push_back({sector, *offset});
    }
    if (SystemName(name)) return;

    const std::uint16_t flags = RecordFlags(rec);
    const std::uint32_t n = rec.u32(kRecordNumber);
    // Flag value 1 means in use and 2 a directory, so 3 is a folder in use.
    const bool folder = flags == 2 || flags == 3;
    const bool inUse = flags == 1 || flags == 3;
    if (folder) {
        if (n >= kFirstUserRecord && n <= 0x7FFFFFFF && !folderAt_.count(static_cast<std::int32_t>(n)))
            AddFolderEntry(static_cast<std::int32_t>(n), name, static_cast<std::int32_t>(chosen.Parent),
                           !inUse);
        return;
    }
    // Seen runs before the low-number test, so system and in-use records are marked too.
    if (n > 0x7FFFFFFF || Seen(n)) return;
    if (n < kFirstUserRecord || (inUse && !ctx_.settings.detectExistingFiles)) {
        HandOn(at, sector);
        return;
    }

    FileInfo& file = ctx_.AddFoundFile();
    file.Source = kSourceRawNtfs;
    file.RecordId = static_cast<std::int32_t>(n);
    file.RecordSector = sector;
    file.Name = std::move(name);
    file.ParentId = static_cast<std::int32_t>(chosen.Parent);
    const ByteReader times = info->Value();
    file.Created = FileTimeToLocal(times.u64(stdinfo::kCreated), bias_);
    file.Modified = FileTimeToLocal(times.u64(stdinfo::kModified), bias_);
    file.Exists = inUse;
    file.Condition = kConditionUnknown;
    if (const auto data = FirstOfType(rec, kData)) {
        file.Size = SizeBelow(data->StreamSize(), d.TotalBytes);
        file.DataInRecord = true;
        if (!data->NonResident()) {
            // Resident data was read with the record itself, so it counts as whole.
            file.Condition = 100;
        } else if (data->Flags() & kFlagEncrypted) {
            file.Condition = kConditionEncrypted;
            file.Encrypted = true;
        } else if (data->Flags() & kFlagCompressedLznt1) {
            file.Condition = kConditionCompressed;
        } else {
            RunListReader runs(data->RunList(), data->FirstVcn());
            Run first;
            // The first run's cluster is kept for the picture-header check in FinishFile.
            if (runs.Next(first) && !first.Hole() && first.Lcn > 0 && first.Lcn <= d.NtfsClusters)
                file.AuxCluster = first.Lcn;
        }
    } else if (const auto list = FirstOfType(rec, kAttributeList); list && ReadListValue(*list, list_)) {
        const auto valueBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(list->StreamSize(), 0));
        const ByteReader entries = ByteReader(list_.data(), list_.size()).sub(0, valueBytes);
        std::uint64_t off = 0;
        while (entries.has(off, attrlist::kMinEntry) && file.DataRecordRefs.size() < kDataRefsMax) {
            const std::uint32_t type = entries.u32(off + attrlist::kType);
            const std::uint16_t length = entries.u16(off + attrlist::kLength);
            // Stops at an end marker or a zero length, which would otherwise repeat the same entry
            // forever.
            if ((type & 0xFFFF) == 0xFFFF || length == 0) break;
            if (type == kData) file.DataRecordRefs.push_back(entries.i64(off + attrlist::kRecord));
            off += length;
        }
    }
    // An $EFS stream marks the file encrypted whatever its data's flags say.
    if (!file.Encrypted && HoldsEfsStream(rec)) {
        file.Encrypted = true;
        file.Condition = kConditionEncrypted;
        file.AuxCluster = 0; // ciphertext is no picture to check
    }
    // Only committed files raise highest_ and count as added.
    if (ctx_.settings.detectZeroSizedFiles || file.Size > 0 || !file.DataInRecord) {
        ctx_.catalogue.CommitFoundFile();
        highest_ = std::max<std::int64_t>(highest_, n);
        ++added;
    }
}

bool FoundRecords::ReadListValue(const Attribute& list, std::vector<std::uint8_t>& out) {
    if (!list.NonResident()) {
        const ByteReader v = list.Value();
        out.assign(v.data(), v.data() + v.size());
        return true;
    }
    const DriveInfo& d = ctx_.drive;
    // The list is read with the volume's own geometry from the region's start; the guessed
    // geometry is not used here.
    if (d.NtfsSectorsPerCluster == 0 || d.SectorBytes == 0) return false;
    FoundClusters clusters(ctx_, 0, d.NtfsSectorsPerCluster, d.NtfsClusters);
    RunMap runs;
    runs.AddExtent(list);
    runs.Finish();
    const std::int64_t size = list.StreamSize();
    if (size <= 0 || static_cast<std::uint64_t>(size) > kListBytesMax) return false;
    const auto cluster = static_cast<std::int64_t>(clusters.ClusterBytes());
    // A 5000-byte list with 4096-byte clusters reads 2 clusters into 8192 bytes, then trims to
    // 5000.
    const std::int64_t count = (size + cluster - 1) / cluster;
    out.assign(static_cast<std::size_t>(count * cluster), 0);
    const ReadDamage before = clusters.Damage();
    // Any new read damage rejects the list, rather than parsing zeros put in place of unread
    // bytes.
    if (!clusters.ReadRange(runs, count, out.data()) || clusters.Damage() != before) return false;
    out.resize(static_cast<std::size_t>(size));
    return true;
}

void FoundRecords::AddFolderEntry(std::int32_t id, const std::string& name, std::int32_t parent,
                                  bool deleted) {
    auto& table = ctx_.FolderTable();
    FolderInfo f;
    f.Id = id;
    f.FsType = ctx_.drive.FsType;
    f.DriveLetter = ctx_.drive.Letter;
    f.ParentId = parent;
    f.Name = name;
    f.Deleted = deleted ? 1 : 0;
    table.push_back(std::move(f));
    folderAt_.emplace(id, table.size() - 1);
}

void FoundRecords::AddOrphanFolders() {
    auto& table = ctx_.FolderTable();
    // Placeholders sit under the root, so the loop need not revisit them; after its first
    // placeholder, a missing parent shared by several folders is found in folderAt_.
    const std::size_t count = table.size(); // the parents added here need none
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t parent = table[i].ParentId;
        // A parent already in folderAt_ needs no placeholder.
        if (parent == static_cast<std::int32_t>(kRootRecord) || folderAt_.count(parent)) continue;
        AddFolderEntry(parent, ctx_.Msg(msg::DeletedFolder, std::to_string(parent)),
                       static_cast<std::int32_t>(kRootRecord), true);
    }
}

SharedText FoundRecords::RawFolderPath(std::int32_t id) {
    // Paths are cached per folder id for later calls.
    if (auto it = paths_.find(id); it != paths_.end()) return it->second;
    auto& table = ctx_.FolderTable();
    chain_.clear();
    std::int32_t cur = id;
    // The walk ends at a parent not above 24 or after kMaxFolderDepth steps, so a loop in the
    // parents cannot hang it.
    for (int step = 0; step < kMaxFolderDepth && cur > static_cast<std::int32_t>(kFirstFreeRecord); ++step) {
        auto at = folderAt_.find(cur);
        if (at == folderAt_.end()) {
            AddFolderEntry(cur, ctx_.Msg(msg::DeletedFolder, std::to_string(cur)),
                           static_cast<std::int32_t>(kRootRecord), true);
            at = folderAt_.find(cur);
        }
        // Indices are kept rather than references, since AddFolderEntry may reallocate the table.
        chain_.push_back(at->second);
        cur = table[at->second].ParentId;
    }
    path_.assign(1, static_cast<char>(std::toupper(static_cast<unsigned char>(ctx_.drive.Letter))));
    path_ += ":\\";
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
        // Folder 40 "b" under 30 "a" under 5 on drive c gives "C:\a\b\".
        path_ += table[*it].Name;
        path_ += '\\';
    }
    SharedText text = ctx_.catalogue.InternFolder(path_);
    paths_.emplace(id, text);
    return text;
}

void FoundRecords::FinishFile(FileInfo& file) {
    file.Folder = RawFolderPath(file.ParentId);
    if (!ctx_.queuedFolders.empty()) {
        const std::string& folder = *file.Folder;
        // The queued folders are matched as case-insensitive prefixes of the full path.
        const bool inside = std::any_of(ctx_.queuedFolders.begin(), ctx_.queuedFolders.end(),
                                        [&](const std::string& q) { return StartsWithNoCase(folder, q); });
        if (!inside) {
            file.Condition = 0;
            file.Folder.reset();
            return;
        }
    }
    if (!file.DataInRecord && !file.DataRecordRefs.empty()) {
        const auto it = extensionAt_.find(static_cast<std::uint32_t>(file.DataRecordRefs.front()));
        // A file whose data lay in extension records takes its size from the first one, when the
        // scan met it.
        if (it != extensionAt_.end()) file.Size = ctx_.drive.ExtensionRecords[it->second].Size;
    }
    if (file.Exists) {
        // A live file's clusters hold its data, but for an encrypted one only ciphertext.
        if (!file.Encrypted) file.Condition = 100;
        return;
    }
    // Only deleted files with a known first cluster, and with header checks enabled, are probed.
    if (!ctx_.settings.checkFileHeaders || !ctx_.recognise || file.AuxCluster == 0) return;
    const std::string ext = CheckedPictureExtension(file.Name);
    if (ext.empty()) return;
    const DriveInfo& d = ctx_.drive;
    if (d.NtfsSectorsPerCluster == 0 || d.SectorBytes == 0) return;
    FoundClusters clusters(ctx_, 0, d.NtfsSectorsPerCluster, d.NtfsClusters);
    std::vector<std::uint8_t> probe(clusters.ClusterBytes());
    // An unreadable cluster or a header that does not match sets the condition to 0.
    if (clusters.ReadClusters(file.AuxCluster, 1, probe.data()) != 0 ||
        !ctx_.recognise(probe.data(), probe.size(), ext))
        file.Condition = 0;
}

bool ReadSmallRecordFile(std::span<const std::uint8_t> block, std::string& name, std::int64_t& size,
                         std::vector<std::uint8_t>* dest) {
    constexpr std::size_t kBytes = 1024;
    if (block.size() < kBytes) return false;
    // Only the first 1024 bytes are taken, whatever the drive's record size.
    std::vector<std::uint8_t> rec(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(kBytes));
    const ByteReader r(rec.data(), rec.size());
    if (!IsFileRecord(r) || r.u16(510) != r.u16(1022)) return false;
    if (r.u16(record::kFirstAttribute) > kBytes || r.u16(record::kUsaOffset) >= kBytes) return false;
    if (!ApplyFoundFixups(rec)) return false;
    // Extension records and directories are refused: flags of 2 and above mark a directory.
    if (r.u64(record::kBaseRecord) != 0 || RecordFlags(r) >= 2) return false;
    FoundName chosen;
    if (!ChooseFoundName(r, chosen, false)) return false;
    AttributeWalker walk(r);
    while (auto a = walk.Next()) {
        if (a->Type() != kData) continue;
        // The first $DATA attribute decides: non-resident or 1024 bytes and more fails the whole
        // record.
        if (a->NonResident() || a->ValueLength() >= kBytes) return false;
        const ByteReader v = a->Value();
        // A value cut short by the record's end is refused.
        if (v.size() != a->ValueLength()) return false;
        name.clear();
        AppendUtf16Le(chosen.Name, name);
        size = a->ValueLength();
        if (dest) dest->assign(v.data(), v.data() + v.size());
        return true;
    }
    return false;
}

} // namespace dorvane
