#include "ntfs/EfsRestore.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/CheckedMath.h"
#include "base/MessageIds.h"
#include "engine/ScanContext.h"
#include "ntfs/ClusterSource.h"
#include "ntfs/DataStream.h"
#include "ntfs/EfsStream.h"
#include "ntfs/ExtractTarget.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsExtract.h"
#include "ntfs/NtfsLayout.h"
#include "ntfs/RunMap.h"

namespace dorvane {

using namespace ntfs;

namespace {

// Key material of a few users and recovery agents fits in a few KiB; a larger value is a
// damaged size.
constexpr std::uint64_t kEfsValueMax = 4u << 20;
constexpr std::uint64_t kListBytesMax = 16u << 20;

bool IsEfsName(const ByteReader& name) {
    static constexpr std::uint8_t kName[] = {'$', 0, 'E', 0, 'F', 0, 'S', 0};
    return name.size() == sizeof kName && std::memcmp(name.data(), kName, sizeof kName) == 0;
}

std::optional<Attribute> FindEfs(const ByteReader& record) {
    AttributeWalker walk(record);
    while (auto a = walk.Next())
        if (a->Type() == kLoggedUtilityStream && IsEfsName(a->Name())) return a;
    return std::nullopt;
}

// An attribute's whole value into out: kReadOk, or the code of what is wrong with it.
ReadResult ReadValue(ClusterSource& volume, const Attribute& a, std::uint64_t maxBytes,
                     std::vector<std::uint8_t>& out) {
    if (!a.NonResident()) {
        const ByteReader v = a.Value();
        if (v.size() != a.ValueLength() || v.size() > maxBytes) return kReadRecordBroken;
        out.assign(v.data(), v.data() + v.size());
        return kReadOk;
    }
    const std::int64_t size = a.DataSize();
    const auto cluster = static_cast<std::int64_t>(volume.ClusterBytes());
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes || a.FirstVcn() != 0 || cluster <= 0)
        return kReadRecordBroken;
    RunMap runs;
    if (!runs.AddExtent(a)) return kReadRecordBroken;
    runs.Finish();
    const std::int64_t clusters = size / cluster + (size % cluster ? 1 : 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(clusters * cluster), 0);
    std::int64_t damaged = 0;
    for (std::int64_t vcn = 0; vcn < clusters;) {
        const VcnMapping m = runs.Map(vcn);
        if (!m.Found || m.Left <= 0) return kReadRecordBroken;
        const std::int64_t n = std::min(m.Left, clusters - vcn);
        if (m.Lcn != 0) {
            if (m.Lcn >= volume.VolumeClusters() || n > volume.VolumeClusters() - m.Lcn)
                return kReadRecordBroken;
            damaged += volume.ReadClusters(m.Lcn, n, bytes.data() + vcn * cluster);
        }
        vcn += n;
    }
    if (damaged != 0) return kReadVolumeError;
    bytes.resize(static_cast<std::size_t>(size));
    out = std::move(bytes);
    return kReadOk;
}

// The $EFS value, from the record or from the extension record its attribute list names.
ReadResult FindEfsValue(const ByteReader& record, ClusterSource& volume, const ExtensionFetch& fetch,
                        std::vector<std::uint8_t>& out) {
    if (const auto a = FindEfs(record)) return ReadValue(volume, *a, kEfsValueMax, out);
    const auto list = FindAttribute(record, kAttributeList);
    std::vector<std::uint8_t> entries;
    if (!list || ReadValue(volume, *list, kListBytesMax, entries) != kReadOk) return kReadEncrypted;
    ReadResult result = kReadEncrypted;
    std::vector<std::uint8_t> extension;
    ForEachListEntry(ByteReader(entries.data(), entries.size()), [&](const AttributeListEntry& e) {
        if (e.Type != kLoggedUtilityStream || !IsEfsName(e.Name)) return true;
        if (fetch && fetch(e.Record, extension))
            if (const auto a = FindEfs(ByteReader(extension.data(), extension.size())))
                result = ReadValue(volume, *a, kEfsValueMax, out);
        return false;
    });
    return result;
}

// The raw import stream: the $EFS value, then the clusters that hold the file's data (the
// whole value when resident), holes as zeros, every byte as the disk has it.
ReadResult WriteRawStream(ScanContext& ctx, ClusterSource& volume, const DataStream& stream,
                          const std::vector<std::uint8_t>& efs, DataSink& sink) {
    const auto cluster = static_cast<std::int64_t>(volume.ClusterBytes());
    std::int64_t length = static_cast<std::int64_t>(stream.Value.size());
    if (!stream.Resident) {
        const std::int64_t clusters =
            std::min(stream.EndVcn, stream.Size / cluster + (stream.Size % cluster ? 1 : 0));
        const auto bytes = CheckedMul(clusters, cluster);
        if (!bytes) return kReadRecordBroken;
        length = *bytes;
    }
    // Ciphertext is never expanded as compressed data, whatever the flags claim, and the
    // bytes past the initialized size are the cipher's last block.
    DataStream raw = stream;
    raw.Flags &= static_cast<std::uint16_t>(~attr::kFlagCompressed);
    EfsStreamWriter writer(sink, efs, static_cast<std::uint64_t>(length), volume.ClusterBytes());
    ExtractTarget target(writer, length, static_cast<std::size_t>(kCompressionUnitClusters * cluster),
                         length);
    const ReadDamage before = volume.Damage();
    ReadResult result = WriteDataStream(volume, raw, target);
    if (result == kReadOk && ctx.Stopped()) result = kReadStopped;
    if (result == kReadOk && (!target.Finish() || !writer.Finish())) result = kReadWriteFailed;
    if (result == kReadOk && volume.Damage() != before) result = kReadVolumeError;
    return result == kReadOk ? kReadEfsRawSaved : result;
}

} // namespace

bool HoldsEfsStream(const ByteReader& record) {
    if (FindEfs(record)) return true;
    const auto list = FindAttribute(record, kAttributeList);
    if (!list || list->NonResident()) return false;
    bool listed = false;
    ForEachListEntry(list->Value(), [&](const AttributeListEntry& e) {
        listed = e.Type == kLoggedUtilityStream && IsEfsName(e.Name);
        return !listed;
    });
    return listed;
}

ReadResult RestoreEncryptedFile(ScanContext& ctx) {
    if (!ctx.settings.efsRestore) return kReadEncrypted;
    if (ctx.settings.efsWorkspaceDrive.empty()) {
        ctx.Log(ctx.Msg(msg::EfsNoWorkspace));
        return kReadEncrypted;
    }
    // The raw encrypted-file import exists only on the system that made the file.
    return kReadEncrypted;
}

ReadResult ReadEncryptedFile(ScanContext& ctx, ClusterSource& volume, const DataStream& stream,
                             const ByteReader& record, const ExtensionFetch& fetch, DataSink& sink,
                             bool recovery) {
    if (StreamDamaged(stream, volume)) return kReadRecordBroken;
    // A preview has nothing to show of ciphertext, and asks for no workspace.
    if (!recovery) return kReadEncrypted;
    const ReadResult restored = RestoreEncryptedFile(ctx);
    if (restored == kReadOk || !ctx.settings.efsRestore) return restored;
    std::vector<std::uint8_t> efs;
    const ReadResult found = FindEfsValue(record, volume, fetch, efs);
    if (found != kReadOk) return found;
    return WriteRawStream(ctx, volume, stream, efs, sink);
}

} // namespace dorvane
