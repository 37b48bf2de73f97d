#include "ntfs/NtfsExtract.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "base/CheckedMath.h"
#include "base/MessageIds.h"
#include "engine/FileInfo.h"
#include "engine/ScanContext.h"
#include "ntfs/DataStream.h"
#include "ntfs/EfsRestore.h"
#include "ntfs/ExtractTarget.h"
#include "ntfs/Lznt1.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsLayout.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

using namespace ntfs;

namespace {

constexpr std::uint64_t kReadBytes = 1u << 20; // clusters read per request

// Every cluster the extraction will read must be mapped and inside the volume; checked
// before anything is written, so that a broken run list leaves the target untouched.
bool RunsCover(const ClusterSource& volume, const RunMap& runs, std::int64_t end) {
    std::int64_t vcn = 0;
    while (vcn < end) {
        const VcnMapping m = runs.Map(vcn);
        if (!m.Found || m.Left <= 0) return false;
        const std::int64_t n = std::min(m.Left, end - vcn);
        if (m.Lcn != 0 && (m.Lcn >= volume.VolumeClusters() || n > volume.VolumeClusters() - m.Lcn))
            return false;
        vcn += m.Left;
    }
    return true;
}

} // namespace

bool StreamDamaged(const DataStream& stream, const ClusterSource& volume) {
    if (!stream.Complete) return true;
    if (stream.Resident) return static_cast<std::int64_t>(stream.Value.size()) < stream.Size;
    const auto cluster = static_cast<std::int64_t>(volume.ClusterBytes());
    const auto runBytes = CheckedMul(stream.EndVcn, cluster);
    if (!runBytes || stream.Size > *runBytes) return true;
    // Only a sparse or compressed stream may be larger than the volume holding it.
    const auto volumeBytes = CheckedMul(volume.VolumeClusters(), cluster);
    return !stream.MayBeCompressed() && !stream.Sparse() && (!volumeBytes || stream.Size > *volumeBytes);
}

ReadResult WriteDataStream(ClusterSource& volume, const DataStream& stream, ExtractTarget& target) {
    if (stream.Resident) {
        target.Write(stream.Value.data(), stream.Value.size());
        return target.Ok() ? kReadOk : kReadWriteFailed;
    }
    const auto cluster = static_cast<std::int64_t>(volume.ClusterBytes());
    // Units beyond the size hold nothing of the file; compressed unit k lies at VCNs 16k..16k+15.
    const std::int64_t sizeClusters = stream.Size / cluster + (stream.Size % cluster ? 1 : 0);
    const std::int64_t wanted =
        (sizeClusters + kCompressionUnitClusters - 1) / kCompressionUnitClusters * kCompressionUnitClusters;
    const std::int64_t end = std::min(stream.EndVcn, wanted);
    if (!RunsCover(volume, stream.Runs, end)) return kReadRecordBroken;

    const bool units = stream.MayBeCompressed();
    const std::int64_t chunk = std::max<std::int64_t>(1, static_cast<std::int64_t>(kReadBytes) / cluster);
    const auto unitBytes = static_cast<std::size_t>(kCompressionUnitClusters * cluster);
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> expanded;
    std::int64_t vcn = 0;
    while (vcn < end && !target.Done()) {
        if (volume.StopRequested()) return kReadStopped;
        const VcnMapping m = stream.Runs.Map(vcn);
        if (m.Lcn != 0) {
            const std::int64_t n = std::min({m.Left, end - vcn, chunk});
            const std::int64_t damaged =
                volume.ReadClusters(m.Lcn, n, target.Append(static_cast<std::size_t>(n * cluster)));
            // Compressed units are not the disk's bytes as they stand.
            if (damaged == 0 && !units)
                target.Placed({vcn * cluster, volume.DeviceOffsetOf(m.Lcn), n * cluster});
            vcn += n;
        } else {
            const std::int64_t hole = m.Left;
            if (units && hole % kCompressionUnitClusters != 0) {
                const std::int64_t compressed = kCompressionUnitClusters - hole % kCompressionUnitClusters;
                const auto raw = target.Back(static_cast<std::size_t>(compressed * cluster));
                packed.assign(raw.begin(), raw.end());
                expanded.assign(unitBytes, 0);
                const auto produced = Lznt1Decompress(packed, expanded);
                if (!produced) return kReadCompressedCorrupt;
                target.Write(expanded.data(), *produced);
            }
            const std::int64_t zeroClusters =
                units ? hole / kCompressionUnitClusters * kCompressionUnitClusters : hole;
            std::uint64_t zeroBytes = 0;
            if (__builtin_mul_overflow(static_cast<std::uint64_t>(zeroClusters),
                                       static_cast<std::uint64_t>(cluster), &zeroBytes))
                zeroBytes = UINT64_MAX; // a damaged length: the target's limit ends it
            target.Zeros(zeroBytes);
            vcn += hole;
        }
        if (!target.Ok()) return kReadWriteFailed;
    }
    return target.Ok() ? kReadOk : kReadWriteFailed;
}

ReadResult ExtractStream(ScanContext& ctx, ClusterSource& volume, const DataStream& stream,
                         const FileInfo& file, DataSink& sink) {
    // Ciphertext is no file's content; ReadEncryptedFile deals with it.
    if (file.Encrypted) return kReadEncrypted;
    // A stream that lost an extent, or whose size its record or its runs cannot hold, is
    // damage: nothing of it is written as if it were the file.
    if (StreamDamaged(stream, volume)) return kReadRecordBroken;
    std::int64_t limit = file.Size;
    // A size beyond what the stream's clusters can hold is damage: pad no further.
    std::int64_t streamBytes = 0;
    if (!stream.Resident &&
        !__builtin_mul_overflow(stream.EndVcn, static_cast<std::int64_t>(volume.ClusterBytes()),
                                &streamBytes))
        limit = std::min(limit, streamBytes);
    // Past the initialized size a stream reads as zeros, whatever its clusters hold.
    const std::int64_t zeroFrom =
        !stream.Resident && stream.InitializedSize >= 0 ? stream.InitializedSize : limit;
    ExtractTarget target(
        sink, limit, static_cast<std::size_t>(kCompressionUnitClusters * volume.ClusterBytes()), zeroFrom);
    const ReadDamage before = volume.Damage();
    ReadResult result = WriteDataStream(volume, stream, target);
    if (result == kReadOk && ctx.Stopped()) result = kReadStopped;
    if (result == kReadOk && !target.Finish()) result = kReadWriteFailed;
    // Written whole, with zeros where the volume gave nothing: not the file, though the
    // rest of it may be worth keeping.
    if (result == kReadOk && volume.Damage() != before) result = kReadVolumeError;
    return result;
}

ReadResult ExtractNtfsFile(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery) {
    try {
        NtfsVolume volume(&ctx);
        switch (volume.Open(false)) {
        case NtfsOpenResult::Ok:
            break;
        case NtfsOpenResult::ReaderFailed:
            return kReadDiskOpen;
        case NtfsOpenResult::NotNtfs:
        case NtfsOpenResult::MftFailed:
            return kReadNoMft;
        }
        std::vector<std::uint8_t> record;
        if (file.RecordId < 0 || !volume.ReadFileRecordDirect(file.RecordId, record))
            return kReadRecordNotFound;
        DataStream stream;
        DataStreamReader reader(volume, RecordFetch::Direct);
        if (!reader.Collect(static_cast<std::uint32_t>(file.RecordId),
                            ByteReader(record.data(), record.size()), stream))
            return kReadDataNotFound;
        if (file.Encrypted) {
            const auto base = static_cast<std::uint32_t>(file.RecordId);
            const ExtensionFetch fetch = [&](std::uint32_t n, std::vector<std::uint8_t>& out) {
                return n != base && volume.ReadFileRecordDirect(n, out) &&
                       ByteReader(out.data(), out.size()).u32(record::kBaseRecord) == base;
            };
            return ReadEncryptedFile(ctx, volume, stream, ByteReader(record.data(), record.size()), fetch,
                                     sink, recovery);
        }
        return ExtractStream(ctx, volume, stream, file, sink);
    } catch (const std::exception& e) {
        ctx.Log(ctx.Msg(msg::ErrorWithText, e.what()), LogKind::Error);
        return kReadVolumeError;
    }
}

ReadResult ReadNtfsFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery) {
    return ExtractNtfsFile(ctx, file, sink, recovery);
}

} // namespace dorvane
