/*
 * Opens a FAT volume over the scan source and answers questions about clusters: where one lies,
 * whether it is valid, what its table entry holds, and what a chain of clusters reads. Open reads
 * sector 0, looks for a FAT32 backup boot sector when sector 0 is refused, then builds the main
 * reader and two clones for the table copies. The constructor derives kind, width and the highest
 * usable cluster. NextCluster arbitrates between the copies, and ReadChain walks it through Read.
 */
#include "fat/FatVolume.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "engine/ScanContext.h"
#include "volume/TBuffer.h"

namespace dorvane {

namespace {

constexpr std::uint32_t kWindowSectors = 64;
// Cluster numbers a 12-bit entry can name need at most this much of a FAT12 copy;
// an oversized table field must not make us allocate more.
constexpr std::int64_t kFat12CacheLimit = 4096 * 3 / 2 + 2;

} // namespace

FatVolume::FatVolume(ScanContext& ctx, std::unique_ptr<TBuffer> main, const FatBootSector& boot)
    : ctx_(ctx), main_(std::move(main)), boot_(boot) {
    const DriveInfo& d = ctx_.drive;
    // FsType 1 gives kind 1 (FAT12/16); any other value gives kind 2 (FAT32).
    kind_ = d.FsType == 1 ? 1 : 2;
    width_ = FatWidth(d, boot_);
    // With a zero cluster size the estimate stays 0.
    if (boot_.ClusterBytes() > 0) estimatedClusters_ = d.TotalBytes / boot_.ClusterBytes();

    std::int64_t data = boot_.DataClusters(kind_ == 2);
    // When the boot sector gives no positive data-cluster count, the reader's cluster total is
    // used instead.
    if (data <= 0) data = ReaderClusters();
    const std::int64_t tableEntries = boot_.FatBytes() * 8 / width_;
    const std::int64_t widthMax = width_ == 12 ? 0xFF6 : width_ == 16 ? 0xFFF6 : 0x0FFFFFF6;
    // Clusters start at 2, so data + 1 is the last data cluster; tableEntries - 1 is the last
    // entry index, and the width cap keeps reserved values out. For example, FAT16 with 1000 data
    // clusters and a 600-entry table gives min(1001, 599, 0xFFF6) = 599.
    const std::int64_t max = std::min({data + 1, tableEntries - 1, widthMax});
    // Below 2 the value is 0, so ValidCluster refuses every cluster.
    maxCluster_ = max >= 2 ? static_cast<std::uint32_t>(max) : 0;
    if (ctx_.source) sourceBytes_ = ctx_.source->Length();
}

FatVolume::~FatVolume() {
    // The clones go before the main reader.
    copies_[1].reset();
    copies_[0].reset();
    main_.reset();
}

std::unique_ptr<FatVolume> FatVolume::Open(ScanContext& ctx, bool verify, FatOpenStatus& status) {
    status = FatOpenStatus::NotReady;
    if (!ctx.source) return nullptr;
    // The reader takes its geometry from the boot sector: a refused one is looked past first.
    std::optional<BootSectorCopy> backup;
    std::uint8_t primary[kFatBootSectorBytes] = {};
    // A short read sizes primaryBytes to only what arrived.
    const SourceRead first = ctx.source->Read(primary, sizeof primary, 0);
    const ByteReader primaryBytes(primary, static_cast<std::size_t>(first.bytes));
    // The backup is searched for only when sector 0 is refused. Its bytes are passed to OpenVolume
    // so the reader takes its geometry from the backup.
    if (!VerifyFatBootSector(primaryBytes)) backup = FindFat32BackupBoot(ReadFrom(*ctx.source), primaryBytes);
    std::unique_ptr<TBuffer> main = TBuffer::OpenVolume(
        ctx.source, ctx.Reporter(), ctx.texts, true, kWindowSectors,
        backup ? std::span<const std::uint8_t>(backup->Bytes) : std::span<const std::uint8_t>());
    if (!main || main->Status != 0) return nullptr;
    std::uint8_t sector[kFatBootSectorBytes] = {};
    std::size_t got = sizeof sector;
    // With a backup, the volume is parsed from the backup's bytes rather than from sector 0.
    if (backup) {
        std::copy(backup->Bytes.begin(), backup->Bytes.end(), sector);
    } else {
        const std::int64_t n = main->ReadBytes(kFatBootSectorBytes, sector, 0);
        // A failed read gives 0 bytes, which an empty ByteReader then reflects.
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    const ByteReader boot(sector, got);
    // Without verify, even a refused or empty sector is parsed and used.
    if (verify && !VerifyFatBootSector(boot)) {
        status = FatOpenStatus::BootRefused;
        return nullptr;
    }
    std::unique_ptr<FatVolume> v(new FatVolume(ctx, std::move(main), FatBootSector::Parse(boot)));
    v->bootOffset_ = backup ? backup->Offset : 0;
    // The clones are made after the volume owns main_, so each table copy reads through its own
    // window.
    v->copies_[0] = TBuffer::CloneReader(*v->main_, kWindowSectors);
    v->copies_[1] = TBuffer::CloneReader(*v->main_, kWindowSectors);
    status = FatOpenStatus::Ready;
    return v;
}

std::int64_t FatVolume::ReaderClusters() const {
    return main_ ? main_->TotalClusters : 0;
}

std::uint32_t FatVolume::EndValue() const {
    return width_ == 12 ? 0xFF7u : width_ == 16 ? 0xFFF0u : 0x0FFFFFF0u;
}

std::int64_t FatVolume::DataBytes() const {
    // Clusters 2..maxCluster_ make maxCluster_ - 1 clusters.
    return maxCluster_ >= 2 ? static_cast<std::int64_t>(maxCluster_ - 1) * ClusterBytes() : 0;
}

bool FatVolume::Holds(std::uint64_t c, std::uint32_t bytes) const {
    if (!ValidCluster(c)) return false;
    // When the source length is unknown (0 or less), validity alone decides. At most one cluster's
    // bytes must lie within the source.
    return sourceBytes_ <= 0 || ClusterOffset(c) + std::min(bytes, ClusterBytes()) <= sourceBytes_;
}

std::int64_t FatVolume::ClusterOffset(std::uint64_t cluster) const {
    // Cluster 2 starts at the first data sector. With 8 sectors per cluster, cluster 5 starts 24
    // sectors later.
    const std::int64_t sector = boot_.FirstDataSector(kind_ == 2) +
                                (static_cast<std::int64_t>(cluster) - 2) * boot_.SectorsPerCluster;
    return sector * boot_.BytesPerSector;
}

std::size_t FatVolume::ReadWith(TBuffer& reader, void* dest, std::uint32_t count, std::int64_t offset) {
    // The reader's own bound: whole clusters of its sectors.
    const std::int64_t limit = reader.TotalClusters * reader.SectorsPerCluster * reader.BytesPerSector;
    if (offset < 0 || offset >= limit || count == 0) return 0;
    // The count is clipped so the read ends at the reader's limit.
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int64_t>(count, limit - offset));
    const std::int64_t got = reader.ReadBytes(n, dest, offset);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t FatVolume::Read(void* dest, std::uint32_t count, std::int64_t offset) {
    return ReadWith(*main_, dest, count, offset);
}

std::uint32_t FatVolume::ReadFat12(int copy, std::uint32_t cluster) {
    std::vector<std::uint8_t>& table = fat12_[copy];
    // The flag is set before reading, so a failed read is not retried and the table keeps only
    // what was read.
    if (!fat12Loaded_[copy]) {
        fat12Loaded_[copy] = true;
        const std::int64_t want = std::min(boot_.FatBytes(), kFat12CacheLimit);
        if (want > 0) {
            table.resize(static_cast<std::size_t>(want));
            table.resize(ReadWith(*copies_[copy], table.data(), static_cast<std::uint32_t>(want),
                                  boot_.FatOffset(copy)));
        }
    }
    const ByteReader r(table.data(), table.size());
    // A FAT12 entry spans 1.5 bytes. Cluster 5 reads bytes 7..8 and, being odd, shifts right 4;
    // cluster 4 reads bytes 6..7 and keeps the low 12 bits.
    const std::uint64_t at = static_cast<std::uint64_t>(cluster) * 3 / 2;
    // An entry beyond the cached bytes reads as 0, that is, free.
    if (!r.has(at, 2)) return 0;
    std::uint16_t word = r.u16(at);
    if (cluster & 1) word = static_cast<std::uint16_t>(word >> 4);
    return word & 0xFFFu;
}

std::uint32_t FatVolume::ReadWide(int copy, std::uint32_t cluster) {
    const std::int64_t at = static_cast<std::int64_t>(cluster) * (width_ / 8);
    std::uint8_t bytes[4] = {};
    // Four bytes are read even for FAT16, which uses only the low two. If this copy gives nothing,
    // the other copy is read at the same entry; if both fail, the entry reads as 0.
    if (ReadWith(*copies_[copy], bytes, 4, boot_.FatOffset(copy) + at) == 0) {
        const int other = 1 - copy;
        ReadWith(*copies_[other], bytes, 4, boot_.FatOffset(other) + at);
    }
    const ByteReader r(bytes, sizeof bytes);
    // The top four bits of a FAT32 entry are reserved and carry no link.
    return width_ == 16 ? r.u16(0) : r.u32(0) & 0x0FFFFFFFu;
}

std::uint32_t FatVolume::ReadFatEntry(int copy, std::uint32_t cluster, bool freeAsEnd) {
    // Any nonzero copy index means the second copy.
    copy = copy == 0 ? 0 : 1;
    const std::uint32_t v = width_ == 12 ? ReadFat12(copy, cluster) : ReadWide(copy, cluster);
    // With freeAsEnd, a free entry reads as an end mark, so a chain walker stops there.
    return v == 0 && freeAsEnd ? FreeAsEndValue() : v;
}

std::uint32_t FatVolume::NextCluster(std::uint32_t cluster, bool freeAsEnd) {
    if (boot_.NumFats <= 1) return ReadFatEntry(0, cluster, freeAsEnd);
    if (ctx_.fatSecondCopyOnly && *ctx_.fatSecondCopyOnly) return ReadFatEntry(1, cluster, freeAsEnd);
    const std::uint32_t first = ReadFatEntry(0, cluster, freeAsEnd);
    const std::uint32_t second = ReadFatEntry(1, cluster, freeAsEnd);
    // When the copies disagree, the second one wins.
    return first == second ? first : second;
}

bool FatVolume::ReadChain(std::uint32_t first, std::int64_t size, std::size_t maxBytes,
                          std::vector<std::uint8_t>& out) {
    out.clear();
    const std::uint32_t cs = ClusterBytes();
    // An empty file succeeds with an empty out; a negative size, or no cluster size with data to
    // read, fails.
    if (size <= 0 || cs == 0) return size == 0;
    const std::size_t total =
        static_cast<std::size_t>(std::min<std::int64_t>(size, static_cast<std::int64_t>(maxBytes)));
    out.resize(total);
    std::size_t done = 0;
    std::uint32_t cur = first;
    while (done < total) {
        if (!ValidCluster(cur)) break;
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(cs, total - done));
        // A short read ends the walk, and out keeps only the bytes read before it.
        if (Read(out.data() + done, n, ClusterOffset(cur)) < n) break;
        done += n;
        // The next entry is looked up only when more bytes are needed. A free link reads 0, which
        // ValidCluster refuses.
        if (done < total) cur = NextCluster(cur, false);
    }
    out.resize(done);
    return done == total;
}

bool FatVolume::MetUnreadableSectors() const {
    // The main reader and both table clones each keep their own damage count.
    if (main_ && main_->Damage().UnreadableSectors > 0) return true;
    for (const auto& copy : copies_)
        if (copy && copy->Damage().UnreadableSectors > 0) return true;
    return false;
}

} // namespace dorvane
