/*
 * Opens an NTFS volume over a byte source and serves its MFT records, cluster reads and bitmaps.
 * Open reads the boot sector (or the source's backup), derives the geometry, takes record 0 from
 * the MFT or $MFTMirr, and builds mftRuns_ from every $DATA extent, including those in extension
 * records. ReadFileRecord then routes each record through the mirror path, a block cache of MFT
 * clusters, or a direct read; a failed cache fill sets DirectReads for the rest of the session.
 * Every read goes through Fetch and adds its losses to damage_, which callers compare before and
 * after a read to see whether it was whole. Open must succeed before the other calls, and Close
 * drops the reader and all buffers.
 */
#include "ntfs/NtfsVolume.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/CheckedMath.h"
#include "base/MessageIds.h"

#include "base/ByteReader.h"
#include "engine/ScanContext.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsLayout.h"

namespace dorvane {

using namespace ntfs;

namespace {

// Records come in 4 MiB reads: as fast as larger ones, and a scan of a small volume does
// not hold a large block.
constexpr std::uint64_t kCacheBytesMax = 4ull << 20;
// Caps the $ATTRIBUTE_LIST value that MapMft reads from record 0.
constexpr std::uint64_t kListBytesMax = 16ull << 20; // an $ATTRIBUTE_LIST value
// Also bounds how much ReadMftBytes and ReadClusters ask for in one step, which keeps cluster
// counts times cluster size from growing without bound.
constexpr std::uint64_t kReadChunk = 1ull << 30;     // one request to the byte source

} // namespace

NtfsVolume::NtfsVolume(ScanContext* ctx) : ctx_(ctx) {}

// Close releases the reader and the record and cache buffers.
NtfsVolume::~NtfsVolume() {
    Close();
}

bool NtfsVolume::StopRequested() const {
    return ctx_ && ctx_->Stopped();
}

void NtfsVolume::Close() {
    bytes_.reset();
    mftRecord_.clear();
    mftRecord_.shrink_to_fit();
    mftBitmapRecord_.clear();
    mftRuns_.Clear();
    cache_.clear();
    cache_.shrink_to_fit();
    cacheDamaged_.clear();
    cacheStart_ = -1;
    cacheLength_ = 0;
    recordCount_ = 0;
    recordErrorReported_ = false;
}

// Only a successful open publishes the record count to ctx's drive and takes the device offset.
// The inner Open resets deviceBase_ to -1, so DeviceOffsetOf answers -1 after a failed open.
NtfsOpenResult NtfsVolume::Open(bool checkBoot) {
    Close();
    if (!ctx_) return NtfsOpenResult::ReaderFailed;
    auto bytes = DriveBytes::Open(*ctx_);
    if (!bytes) return NtfsOpenResult::ReaderFailed;
    const NtfsOpenResult result = Open(std::move(bytes), checkBoot);
    if (result == NtfsOpenResult::Ok) {
        ctx_->drive.MftRecordCount = recordCount_;
        deviceBase_ = ctx_->drive.DeviceOffset;
    }
    return result;
}

// Example: device base 1048576, 4096-byte clusters, lcn 10 gives 1048576 + 40960 = 1089536. A
// multiplication that overflows gives -1.
std::int64_t NtfsVolume::DeviceOffsetOf(std::int64_t lcn) const {
    if (deviceBase_ < 0 || lcn < 0) return -1;
    const auto at = CheckedMul(lcn, static_cast<std::int64_t>(clusterBytes_));
    return at ? SaturatingAdd(deviceBase_, *at) : -1;
}

NtfsOpenResult NtfsVolume::Open(std::unique_ptr<VolumeBytes> bytes, bool checkBoot) {
    Close();
    DirectReads = false;
    deviceBase_ = -1;
    bytes_ = std::move(bytes);
    if (!bytes_) return NtfsOpenResult::ReaderFailed;
    std::array<std::uint8_t, kBootSectorBytes> sector{};
    bootOffset_ = 0;
    // A sector that reads but is not NTFS falls back to the source's backup boot sector when it
    // has one. Without a backup, an unreadable sector fails the open, while a readable non-NTFS
    // sector goes on and is judged by checkBoot below.
    const bool unreadable = Fetch(sector.data(), sector.size(), 0).Any();
    if (unreadable || !IsNtfsBootSector(sector)) {
        if (auto backup = bytes_->BackupBoot()) {
            sector = backup->Bytes;
            bootOffset_ = backup->Offset;
        } else if (unreadable) {
            bytes_.reset();
            return NtfsOpenResult::ReaderFailed;
        }
    }
    boot_ = ReadNtfsBootFields(sector);
    const bool geometry = HasVolumeGeometry(boot_);
    NtfsOpenResult refused = NtfsOpenResult::Ok;
    // NotNtfs is returned only when checkBoot asks for it. A boot sector with no usable geometry
    // is refused as MftFailed whatever checkBoot says.
    if (checkBoot && !IsNtfsBootSector(sector)) {
        refused = NtfsOpenResult::NotNtfs;
    } else if (!geometry) {
        refused = NtfsOpenResult::MftFailed;
    } else if (!bytes_->PrepareForClusters(boot_.ClusterBytes())) {
        refused = NtfsOpenResult::ReaderFailed;
    }
    if (refused != NtfsOpenResult::Ok) {
        bytes_.reset();
        return refused;
    }
    clusterBytes_ = boot_.ClusterBytes();
    // Any sectors past the last whole cluster are dropped by the integer division.
    volumeClusters_ = boot_.TotalSectors / boot_.SectorsPerCluster;
    deviceBytes_ = bytes_->Length();
    // Example: 4 KiB clusters give 4 MiB / 4096 = 1024 clusters, then clamped to at least 1 and at
    // most kCacheBlockClusters. Clusters larger than 4 MiB give a block of 1.
    cacheBlock_ = static_cast<std::int64_t>(std::clamp<std::uint64_t>(
        kCacheBytesMax / clusterBytes_, 1, static_cast<std::uint64_t>(kCacheBlockClusters)));
    cacheStart_ = -1;
    cacheLength_ = 0;
    if (!LoadMft()) {
        bytes_.reset();
        return NtfsOpenResult::MftFailed;
    }
    return NtfsOpenResult::Ok;
}

namespace {

// A record is whole when it carries the file-record signature and its update-sequence fix-ups
// match. A torn write fails the second test.
bool Intact(const std::vector<std::uint8_t>& record) {
    const ByteReader r(record.data(), record.size());
    return IsFileRecord(r) && FixupsMatch(r);
}

} // namespace

// out is zero-filled first, so a short read leaves zeros. Cluster 0 is refused, and so is any
// record that would end past the volume. Example: cluster 786432, 4096-byte clusters, n 2, size
// 1024 gives offset 3221225472 + 2048.
bool NtfsVolume::ReadRecordAt(std::int64_t cluster, std::uint32_t n, std::vector<std::uint8_t>& out) {
    const std::uint64_t size = boot_.RecordSize;
    out.assign(size, 0);
    if (size == 0 || cluster <= 0 || cluster >= volumeClusters_) return false;
    const std::uint64_t offset = static_cast<std::uint64_t>(cluster) * clusterBytes_ + n * size;
    if (offset + size > static_cast<std::uint64_t>(volumeClusters_) * clusterBytes_) return false;
    return !Fetch(out.data(), size, static_cast<std::int64_t>(offset)).Any();
}

// Record 0 from the cluster the boot sector names; when that copy is unreadable, not a
// file record or torn, from $MFTMirr if the mirror's is whole; a torn copy of the MFT's
// own is still taken when the mirror has nothing better.
bool NtfsVolume::LoadMft() {
    mftFromMirror_ = false;
    const bool read = ReadRecordAt(boot_.MftCluster, 0, mftRecord_);
    if (!read || !Intact(mftRecord_)) {
        std::vector<std::uint8_t> mirror;
        if (ReadRecordAt(boot_.MftMirrorCluster, 0, mirror) && Intact(mirror)) {
            mftRecord_.swap(mirror);
            mftFromMirror_ = true;
        } else if (!read || !IsFileRecord(ByteReader(mftRecord_.data(), mftRecord_.size()))) {
            return false;
        }
    }
    // The fix-ups are applied only after a copy is chosen, and MapMft parses this repaired record.
    ApplyFixups(mftRecord_);
    MapMft();
    return true;
}

// The MFT's own copy is read through mftRuns_, and the mirror's copy contiguously from its
// cluster. The order of preference is an intact own copy, then an intact mirror copy, then a torn
// own copy that still has the signature.
bool NtfsVolume::ReadMirroredRecord(std::uint32_t n, std::vector<std::uint8_t>& record) {
    if (n == 0) {
        record = mftRecord_; // chosen and repaired when the volume was opened
        return true;
    }
    const std::uint64_t size = boot_.RecordSize;
    record.resize(size);
    const bool read = ReadMftBytes(n * size, record.data(), size);
    if (read && Intact(record)) return TakeRecord(record);
    std::vector<std::uint8_t> mirror;
    if (ReadRecordAt(boot_.MftMirrorCluster, n, mirror) && Intact(mirror)) {
        record.swap(mirror);
        return TakeRecord(record);
    }
    if (read && TakeRecord(record)) return true;
    record.clear();
    return false;
}

// Gathers every extent of the $MFT's $DATA: the one in record 0 and those its attribute
// list places in extension records, so that records past the first extent stay readable.
void NtfsVolume::MapMft() {
    mftRuns_.Clear();
    mftBitmapRecord_.clear();
    const ByteReader rec(mftRecord_.data(), mftRecord_.size());
    std::int64_t streamBytes = 0;
    std::int64_t allocated = 0;
    // The stream and allocated sizes come only from the extent that starts at VCN 0.
    auto note = [&](const Attribute& a) {
        if (a.NonResident() && a.FirstVcn() == 0) {
            streamBytes = a.DataSize();
            allocated = a.AllocatedSize();
        }
    };
    if (auto data = FindAttribute(rec, kData); data && data->NonResident()) {
        mftRuns_.AddExtent(*data);
        note(*data);
    }
    // The base extent is finished before the list is walked, because reading the extension records
    // below goes through ReadMftBytes, which maps through mftRuns_.
    mftRuns_.Finish();
    if (auto list = FindAttribute(rec, kAttributeList)) {
        std::vector<std::uint8_t> value;
        // A list read in part still maps the extents its whole entries name.
        (void)ReadAttributeValue(*list, value, kListBytesMax);
        // The buffer holds whole clusters of the list, so only its first StreamSize bytes are
        // parsed as entries. A negative size parses nothing.
        const ByteReader entries =
            ByteReader(value.data(), value.size())
                .sub(0, static_cast<std::uint64_t>(std::max<std::int64_t>(list->StreamSize(), 0)));
        std::vector<std::uint8_t> ext(boot_.RecordSize);
        ForEachListEntry(entries, [&](const AttributeListEntry& e) {
            const bool wanted =
                (e.Type == kData && e.NameLength == 0) || (e.Type == kBitmap && e.NameLength == 0);
            // Entries held in record 0 itself are already covered by the base record.
            if (!wanted || e.Record == 0) return true;
            if (!ReadMftBytes(std::uint64_t{e.Record} * boot_.RecordSize, ext.data(), ext.size()))
                return true;
            const ByteReader er(ext.data(), ext.size());
            // Only an extension whose base reference reads 0 in its low 32 bits, that is record 0,
            // is used.
            if (!IsFileRecord(er) || er.u32(record::kBaseRecord) != 0) return true;
            ApplyFixups(ext);
            if (e.Type == kBitmap) {
                // Only the first extension record that holds a $BITMAP is kept, for LoadMftBitmap.
                if (mftBitmapRecord_.empty() && FindAttribute(er, kBitmap)) mftBitmapRecord_ = ext;
                return true;
            }
            // An extension record may hold several $DATA attributes, so the one whose first VCN
            // matches the list entry is searched for.
            for (auto a = FindAttribute(er, kData); a; a = FindAttribute(er, kData, a->Offset() + 1)) {
                if (a->NonResident() && a->FirstVcn() == e.FirstVcn) {
                    mftRuns_.AddExtent(*a);
                    mftRuns_.Finish();
                    note(*a);
                    break;
                }
            }
            return true;
        });
    }
    // A resident $DATA value sets the stream size from its value length.
    if (auto data = FindAttribute(rec, kData); data && !data->NonResident())
        streamBytes = data->ValueLength();
    // Example: a stream of 262144 bytes with 1024-byte records gives 256 records. The caps keep
    // the count within the volume and within a 32-bit record number.
    std::uint64_t count = streamBytes > 0 ? static_cast<std::uint64_t>(streamBytes) / boot_.RecordSize : 0;
    const std::uint64_t volumeRecords =
        static_cast<std::uint64_t>(volumeClusters_) * clusterBytes_ / boot_.RecordSize;
    count = std::min<std::uint64_t>({count, volumeRecords, 0x7FFFFFFF});
    recordCount_ = static_cast<std::uint32_t>(count);
    // Example: 256 records of 1024 bytes need 64 clusters of 4096. An allocated size of 327680
    // gives 80 clusters, so mftClusters_ is 80; this is the bound on cache fills.
    const std::uint64_t recordClusters = (count * boot_.RecordSize + clusterBytes_ - 1) / clusterBytes_;
    mftClusters_ = static_cast<std::int64_t>(std::max<std::uint64_t>(
        allocated > 0 ? static_cast<std::uint64_t>(allocated) / clusterBytes_ : 0, recordClusters));
}

// Example: offset 5000 with 4096-byte clusters maps VCN 1 at byte 904 within it. Each step reads
// at most to the end of the current run. Lcn 0 is read as a hole of zeros. Any lost byte fails the
// read, but its damage is still counted.
bool NtfsVolume::ReadMftBytes(std::uint64_t offset, std::uint8_t* dest, std::uint64_t count) {
    while (count > 0) {
        const auto vcn = static_cast<std::int64_t>(offset / clusterBytes_);
        const std::uint64_t within = offset % clusterBytes_;
        const VcnMapping m = mftRuns_.Map(vcn);
        if (!m.Found) return false;
        const auto left = static_cast<std::uint64_t>(m.Left);
        const std::uint64_t runBytes = left > kReadChunk / clusterBytes_ ? kReadChunk : left * clusterBytes_;
        const std::uint64_t n = std::min(count, runBytes - within);
        if (m.Lcn == 0) {
            std::memset(dest, 0, n);
        } else {
            if (m.Lcn >= volumeClusters_) return false;
            const auto at =
                static_cast<std::int64_t>(static_cast<std::uint64_t>(m.Lcn) * clusterBytes_ + within);
            const ReadDamage lost = Fetch(dest, n, at);
            damage_ += lost;
            if (lost.Any()) return false;
        }
        offset += n;
        dest += n;
        count -= n;
    }
    return true;
}

// The loss is the growth in the source's own damage counters across this one read. When a short
// read reports none, the gap is counted in 512-byte sectors, rounded up: 1000 missing bytes count
// as 2.
ReadDamage NtfsVolume::Fetch(std::uint8_t* dest, std::uint64_t n, std::int64_t offset) {
    const ReadDamage before = bytes_->Damage();
    const std::uint64_t got = bytes_->Read(dest, n, offset);
    if (got < n) std::memset(dest + got, 0, n - got);
    ReadDamage lost = bytes_->Damage() - before;
    if (got < n && !lost.Any()) lost.MissingSectors = (n - got + 511) / 512; // a source that did not say
    return lost;
}

// The block is aligned to cacheBlock_. Example: VCN 1500 with a block of 1024 starts the block at
// 1024 and reads min(1024, mftClusters_ - 1024) clusters.
bool NtfsVolume::FillCache(std::int64_t vcn) {
    cacheDamaged_.clear();
    cacheStart_ = (vcn / cacheBlock_) * cacheBlock_;
    cacheLength_ = std::min(cacheBlock_, mftClusters_ - cacheStart_);
    if (mftRuns_.Empty() || cacheLength_ <= 0) {
        cacheLength_ = 0;
        return false;
    }
    cache_.resize(static_cast<std::size_t>(cacheLength_) * clusterBytes_);
    const ReadDamage before = damage_;
    if (!ReadClusterRange(mftRuns_, cacheStart_, cacheLength_, cache_.data())) {
        cacheLength_ = 0; // what it holds is partly the previous block's
        return false;
    }
    // Slots are checked one by one only when this fill added damage; a clean fill leaves
    // cacheDamaged_ empty.
    if (damage_ != before) MarkDamagedCacheRecords();
    return true;
}

// After a fill that lost bytes, each record slot is read again on its own, so that a bad
// sector costs the records it lies in and no others.
void NtfsVolume::MarkDamagedCacheRecords() {
    const std::uint64_t size = boot_.RecordSize;
    const std::uint64_t slots = cache_.size() / size;
    // Example: a block starting at cluster 1024, with 4096-byte clusters and 1024-byte records,
    // begins at record 4096. A stop request leaves the remaining slots marked clean.
    const std::uint64_t first = static_cast<std::uint64_t>(cacheStart_) * clusterBytes_ / size;
    cacheDamaged_.assign(static_cast<std::size_t>(slots), false);
    std::vector<std::uint8_t> slot(size);
    for (std::uint64_t i = 0; i < slots && !StopRequested(); ++i) {
        if (!ReadMftBytes((first + i) * size, slot.data(), size))
            cacheDamaged_[static_cast<std::size_t>(i)] = true;
    }
}

// Only the signature is required here. Fix-ups are applied without checking that they match, so a
// torn record is still returned.
bool NtfsVolume::TakeRecord(std::vector<std::uint8_t>& record) {
    if (!IsFileRecord(ByteReader(record.data(), record.size()))) return false;
    ApplyFixups(record);
    return true;
}

// Records bigger than a cluster skip the cache. On a miss the block is filled once and looked up
// again. A failed fill switches every later call to direct reads until the next Open.
bool NtfsVolume::ReadFileRecord(std::int64_t n, std::vector<std::uint8_t>& record, bool fillCache) {
    if (n < 0 || n >= recordCount_) return false;
    if (n < kMirroredRecords) return ReadMirroredRecord(static_cast<std::uint32_t>(n), record);
    const std::uint64_t size = boot_.RecordSize;
    if (size > clusterBytes_ || DirectReads) return ReadFileRecordDirect(n, record);
    const std::uint64_t pos = static_cast<std::uint64_t>(n) * size;
    const auto vcn = static_cast<std::int64_t>(pos / clusterBytes_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (cacheStart_ >= 0 && vcn >= cacheStart_ && vcn < cacheStart_ + cacheLength_) {
            const std::uint64_t at = pos - static_cast<std::uint64_t>(cacheStart_) * clusterBytes_;
            // A record straddling the end of a short final block is read directly instead.
            if (at + size > cache_.size()) break; // straddles the end of the block
            // A slot known to be damaged fails at once, without a direct read being tried.
            if (!cacheDamaged_.empty() && cacheDamaged_[static_cast<std::size_t>(at / size)]) {
                ReportRecordError(n);
                record.clear();
                return false;
            }
            record.assign(cache_.begin() + static_cast<std::ptrdiff_t>(at),
                          cache_.begin() + static_cast<std::ptrdiff_t>(at + size));
            return TakeRecord(record);
        }
        if (!fillCache || attempt > 0) break;
        if (!FillCache(vcn)) {
            DirectReads = true;
            break;
        }
    }
    return ReadFileRecordDirect(n, record);
}

bool NtfsVolume::ReadFileRecordDirect(std::int64_t n, std::vector<std::uint8_t>& record) {
    if (n < 0 || n >= recordCount_ || StopRequested()) {
        record.clear();
        return false;
    }
    record.resize(boot_.RecordSize);
    if (!ReadMftBytes(static_cast<std::uint64_t>(n) * boot_.RecordSize, record.data(), record.size())) {
        ReportRecordError(n);
        record.clear();
        return false;
    }
    if (TakeRecord(record)) return true;
    record.clear();
    return false;
}

// One report per Open, since Close clears the flag. The fields are joined with "||": record
// number, record size, clusters per record, bytes per sector and sectors per cluster.
void NtfsVolume::ReportRecordError(std::int64_t n) {
    if (recordErrorReported_) return; // one line per volume, not one per record of a broken MFT
    recordErrorReported_ = true;
    // A clusters-per-record value below 1 is logged as 1.
    const int k = boot_.ClustersPerRecord >= 1 ? boot_.ClustersPerRecord : 1;
    if (!ctx_) return;
    const std::string line = ctx_->Msg(msg::ReadFileRecordError) + std::to_string(n) + "||" +
                             std::to_string(boot_.RecordSize) + "||" + std::to_string(k) + "||" +
                             std::to_string(boot_.BytesPerSector) + "||" +
                             std::to_string(boot_.SectorsPerCluster);
    ctx_->Log(line, LogKind::Error, true);
}

// Returns how many clusters were damaged. Spans count from lcn, and adjacent ones are merged.
// Example: {3,1} followed by cluster 4 becomes {3,2}.
std::int64_t NtfsVolume::ReadClusters(std::int64_t lcn, std::int64_t count, std::uint8_t* dest,
                                      std::vector<ClusterSpan>* damagedAt) {
    if (count <= 0) return 0;
    std::int64_t damaged = 0;
    const auto mark = [&](std::int64_t first, std::int64_t n) {
        damaged += n;
        if (!damagedAt) return;
        if (!damagedAt->empty() && damagedAt->back().First + damagedAt->back().Count == first)
            damagedAt->back().Count += n;
        else
            damagedAt->push_back({first, n});
    };
    // A negative or out-of-volume lcn leaves nothing inside, so the whole request is zeroed and
    // counted as lost.
    const std::int64_t inside =
        lcn < 0 || lcn >= volumeClusters_ ? 0 : std::min(count, volumeClusters_ - lcn);
    const std::int64_t chunk =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(kReadChunk / clusterBytes_));
    for (std::int64_t done = 0; done < inside;) {
        const std::int64_t n = std::min(inside - done, chunk);
        std::uint8_t* at = dest + static_cast<std::uint64_t>(done) * clusterBytes_;
        const auto offset = static_cast<std::int64_t>(static_cast<std::uint64_t>(lcn + done) * clusterBytes_);
        const ReadDamage lost = Fetch(at, static_cast<std::uint64_t>(n) * clusterBytes_, offset);
        damage_ += lost;
        if (lost.Any()) {
            // Which clusters: each is read again on its own (from the reader's window).
            for (std::int64_t k = 0; k < n; ++k) {
                // A one-cluster chunk needs no second read, because the chunk itself was the
                // cluster.
                if (n == 1 || Fetch(at + static_cast<std::uint64_t>(k) * clusterBytes_, clusterBytes_,
                                    offset + k * static_cast<std::int64_t>(clusterBytes_))
                                  .Any())
                    mark(done + k, 1);
            }
        }
        done += n;
    }
    if (inside < count) { // past the volume: nothing of it can be read
        std::memset(dest + static_cast<std::uint64_t>(inside) * clusterBytes_, 0,
                    static_cast<std::uint64_t>(count - inside) * clusterBytes_);
        damage_.MissingSectors += static_cast<std::uint64_t>(count - inside) * boot_.SectorsPerCluster;
        mark(inside, count - inside);
    }
    return damaged;
}

// On an unmapped VCN the call returns false with dest filled only up to that point. Example: a
// piece at VCN 10 of a request from VCN 8 moves a span at 1 to 3.
bool NtfsVolume::ReadClusterRange(const RunMap& runs, std::int64_t firstVcn, std::int64_t count,
                                  std::uint8_t* dest, std::vector<ClusterSpan>* damagedAt) {
    std::int64_t vcn = firstVcn;
    std::vector<ClusterSpan> piece;
    while (count > 0) {
        const VcnMapping m = runs.Map(vcn);
        if (!m.Found || m.Left <= 0) return false;
        const std::int64_t n = std::min(m.Left, count);
        const std::uint64_t bytes = static_cast<std::uint64_t>(n) * clusterBytes_;
        if (m.Lcn == 0) {
            std::memset(dest, 0, bytes);
        } else {
            // Spans come back relative to this piece; they are moved to the whole request's.
            piece.clear();
            ReadClusters(m.Lcn, n, dest, damagedAt ? &piece : nullptr);
            for (const ClusterSpan& span : piece)
                damagedAt->push_back({span.First + (vcn - firstVcn), span.Count});
        }
        dest += bytes;
        vcn += n;
        count -= n;
    }
    return true;
}

// A non-resident value is read from the attribute's own extent only, in whole clusters. Example:
// an allocated size of 10000 with 4096-byte clusters reads 3 clusters (12288 bytes) and trims the
// result to 10000. It is false when damage_ grew during the read.
bool NtfsVolume::ReadAttributeValue(const Attribute& attribute, std::vector<std::uint8_t>& out,
                                    std::uint64_t maxBytes, std::vector<ClusterSpan>* damagedAt) {
    if (!attribute.NonResident()) {
        const ByteReader v = attribute.Value();
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(v.size(), maxBytes));
        out.assign(v.data(), v.data() + n);
        // A resident value cut at maxBytes still counts as whole; only a value that runs past its
        // record fails.
        return v.size() == attribute.ValueLength();
    }
    const std::int64_t allocated = attribute.AllocatedSize();
    if (allocated < 0) {
        out.clear();
        return false;
    }
    const std::uint64_t size = std::min<std::uint64_t>(static_cast<std::uint64_t>(allocated), maxBytes);
    const std::uint64_t clusters = (size + clusterBytes_ - 1) / clusterBytes_;
    RunMap runs;
    runs.AddExtent(attribute);
    runs.Finish();
    out.assign(static_cast<std::size_t>(clusters * clusterBytes_), 0);
    const ReadDamage before = damage_;
    const bool ok = ReadClusterRange(runs, attribute.FirstVcn(), static_cast<std::int64_t>(clusters),
                                     out.data(), damagedAt);
    out.resize(static_cast<std::size_t>(size));
    return ok && damage_ == before;
}

// Example: 1000000 clusters need 125000 bytes, which rounds up to 126976 and gains one more
// cluster to give 131072. The cap is then lowered to the device's length when that is known.
std::uint64_t NtfsVolume::BitmapCap() const {
    const std::uint64_t bytes = (static_cast<std::uint64_t>(volumeClusters_) + 7) / 8;
    std::uint64_t cap = (bytes + clusterBytes_ - 1) / clusterBytes_ * clusterBytes_ + clusterBytes_;
    if (deviceBytes_ > 0) cap = std::min(cap, deviceBytes_);
    return cap;
}

// The base record's $BITMAP is preferred over the one kept from an extension record. The result is
// true whenever an attribute exists, even if its read lost bytes.
bool NtfsVolume::LoadMftBitmap(std::vector<std::uint8_t>& out) {
    const ByteReader base(mftRecord_.data(), mftRecord_.size());
    const ByteReader ext(mftBitmapRecord_.data(), mftBitmapRecord_.size());
    auto bitmap = FindAttribute(base, kBitmap);
    if (!bitmap && !mftBitmapRecord_.empty()) bitmap = FindAttribute(ext, kBitmap);
    if (!bitmap) return false;
    const std::uint64_t cap = (std::uint64_t{recordCount_} + 7) / 8 + clusterBytes_ + 8;
    // A part that cannot be read reads as free: each record's own in-use flag still decides.
    (void)ReadAttributeValue(*bitmap, out, cap);
    return true;
}

// Each lost span is set to 0xFF, so those clusters count as in use and are never rated free.
bool NtfsVolume::LoadVolumeBitmap(std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> record;
    if (!ReadFileRecord(kVolumeBitmapRecord, record, false)) return false; // one record: no cache block
    const auto data = FindAttribute(ByteReader(record.data(), record.size()), kData);
    if (!data) return false;
    if (data->NonResident()) {
        // A part that cannot be read says nothing is free there; zeros would say all is.
        std::vector<ClusterSpan> lost;
        const bool whole = ReadAttributeValue(*data, out, BitmapCap(), &lost);
        // A run list that stops short leaves clusters no one can vouch for: no bitmap then.
        if (!whole && lost.empty()) return false;
        for (const ClusterSpan& span : lost) {
            const std::uint64_t from = static_cast<std::uint64_t>(span.First) * clusterBytes_;
            const std::uint64_t to = from + static_cast<std::uint64_t>(span.Count) * clusterBytes_;
            if (from < out.size())
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(from),
                          out.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(to, out.size())),
                          0xFF);
        }
        return true;
    }
    const ByteReader v = data->Value();
    if (out.size() < v.size()) out.resize(v.size());
    return v.copy(0, out.data(), v.size());
}

} // namespace dorvane
