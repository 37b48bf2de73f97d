// Recovery of the files the cluster scan found as MFT records: the record is read again
// where it was found, and its data is read with a cluster size guessed from the record
// itself, since the volume it came from may be gone.

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "base/ByteReader.h"
#include "base/CheckedMath.h"
#include "base/MessageIds.h"
#include "engine/FileInfo.h"
#include "engine/RawAccess.h"
#include "engine/ScanContext.h"
#include "ntfs/DataStream.h"
#include "ntfs/EfsRestore.h"
#include "ntfs/FoundClusters.h"
#include "ntfs/FoundRecords.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsExtract.h"
#include "ntfs/NtfsLayout.h"
#include "volume/NtfsBootSector.h"

namespace dorvane {

using namespace ntfs;

namespace {

constexpr std::int64_t kNearMft = 2048; // sectors

std::uint32_t RoundClusterSectors(std::int64_t g) {
    if (g <= 3) return 4;
    if (g >= 5 && g <= 7) return 8;
    if (g >= 9 && g <= 15) return 16;
    if (g >= 17 && g <= 31) return 32;
    if (g >= 33 && g <= 63) return 64;
    if (g >= 65 && g <= 127) return 128;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(g, UINT32_MAX));
}

bool Covers(std::int64_t clusters, std::int64_t sectorsPerCluster, std::uint32_t sectorBytes,
            std::int64_t size) {
    return SaturatingMul(SaturatingMul(clusters, sectorsPerCluster), std::int64_t{sectorBytes}) >= size;
}

std::int64_t Distance(std::int64_t a, std::int64_t b) {
    return a > b ? a - b : b - a;
}

// Where the data of a found record lies. The record 0 of its own MFT says where its
// volume starts, wherever that is in the region (a lost partition in an unallocated
// stretch). Without it, a record found near the second of several $MFT copies reads from
// the copy before it, as when an older volume's MFT was met first.
std::int64_t DataBase(const DriveInfo& d, const FileInfo& file) {
    if (d.SectorBytes == 0) return 0;
    const std::int64_t sectorsPerRecord =
        std::max<std::int64_t>(1, (d.RecordBytes ? d.RecordBytes : 1024) / d.SectorBytes);
    const std::int64_t mftStart = file.RecordSector - SaturatingMul(sectorsPerRecord, file.RecordId);
    const FoundMftStart* own = nullptr;
    for (const FoundMftStart& m : d.MftStarts)
        if (Distance(mftStart, m.Sector) < kNearMft &&
            (!own || Distance(mftStart, m.Sector) < Distance(mftStart, own->Sector)))
            own = &m;
    if (own) return own->VolumeOffset;
    const auto& at = d.MftPositions;
    if (at.size() < 2) return 0;
    for (std::size_t i = 1; i < at.size(); ++i) {
        if (Distance(mftStart, at[i]) < kNearMft)
            return SaturatingMul(at[i - 1], std::int64_t{d.SectorBytes});
    }
    return 0;
}

void AddDataOf(const ByteReader& rec, DataStream& stream) {
    bool any = false;
    for (auto a = FindAttribute(rec, kData); a; a = FindAttribute(rec, kData, a->Offset() + 1)) {
        AddStreamPiece(*a, stream);
        any = true;
    }
    if (any) return;
    // Only a named stream: the record's first $DATA is what the scan sized the file by.
    AttributeWalker walk(rec);
    while (auto a = walk.Next()) {
        if (a->Type() == kData) {
            AddStreamPiece(*a, stream);
            return;
        }
    }
}

} // namespace

std::uint32_t EstimateClusterSectors(std::int64_t allocated, std::int64_t clusters, std::int64_t size,
                                     std::uint32_t sectorBytes, std::uint32_t volumeSectorsPerCluster) {
    if (clusters <= 0 || sectorBytes == 0 || allocated < 0) return 0;
    std::uint32_t g = RoundClusterSectors(allocated / clusters / sectorBytes);
    if (!Covers(clusters, g, sectorBytes, size) && g <= UINT32_MAX / 2) g *= 2;
    if (volumeSectorsPerCluster != 0 && Covers(clusters, g, sectorBytes, size) &&
        Covers(clusters, volumeSectorsPerCluster, sectorBytes, size))
        g = volumeSectorsPerCluster;
    // A guess past the largest cluster NTFS has comes from a broken record.
    if (std::uint64_t{g} * sectorBytes > kMaxNtfsClusterBytes) return 0;
    return g;
}

ReadResult ExtractFoundRecord(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery) {
    try {
        const DriveInfo& d = ctx.drive;
        if (file.RecordSector < 0) return kReadRecordBroken;
        // The device whole, as the scan read it; a context without a raw reader reads its own bytes.
        const RawUse raw(ctx);
        if (ctx.raw ? !raw.Ok() : !ctx.source) return kReadDiskOpen;
        const std::uint32_t sectorBytes = d.SectorBytes ? d.SectorBytes : 512;
        const std::uint32_t recordBytes =
            d.RecordBytes >= 1024 && d.RecordBytes <= 65536 ? d.RecordBytes : 1024;
        std::vector<std::uint8_t> record(recordBytes);
        const std::int64_t at = SaturatingMul(file.RecordSector, std::int64_t{sectorBytes});
        if (ReadRegion(ctx, record.data(), record.size(), at).bytes < record.size()) return kReadVolumeError;
        if (!IsFileRecord(ByteReader(record.data(), record.size()))) return kReadRecordBroken;
        ApplyFixups(record);

        DataStream stream;
        if (file.DataInRecord) {
            AddDataOf(ByteReader(record.data(), record.size()), stream);
        } else {
            if (file.DataRecordRefs.empty()) return kReadDataNotFound;
            for (const std::int64_t ref : file.DataRecordRefs) {
                const auto number = static_cast<std::uint32_t>(ref);
                for (const FoundExtensionRecord& e : d.ExtensionRecords) {
                    if (e.Number != number) continue;
                    const ByteReader ext(e.Record.data(), e.Record.size());
                    for (auto a = FindAttribute(ext, kData); a;
                         a = FindAttribute(ext, kData, a->Offset() + 1))
                        if (a->NonResident()) AddStreamPiece(*a, stream);
                    break;
                }
            }
        }
        stream.Runs.Finish();
        if (!stream.Found) return kReadDataNotFound;
        stream.Size = std::max<std::int64_t>(stream.Size, 0);

        std::uint32_t g = d.NtfsSectorsPerCluster ? d.NtfsSectorsPerCluster : 8;
        if (!stream.Resident) {
            g = EstimateClusterSectors(stream.AllocatedSize, stream.EndVcn, file.Size, sectorBytes,
                                       d.NtfsSectorsPerCluster);
            if (g == 0) return kReadRecordBroken;
        }
        const std::int64_t clusters = d.TotalSectors > 0 ? d.TotalSectors / g : 0;
        FoundClusters volume(ctx, DataBase(d, file), g, clusters);
        if (file.Encrypted) {
            // Extension records are known only as the scan met them.
            const ExtensionFetch fetch = [&](std::uint32_t n, std::vector<std::uint8_t>& out) {
                for (const FoundExtensionRecord& e : d.ExtensionRecords) {
                    if (e.Number != n || e.Base != static_cast<std::uint32_t>(file.RecordId)) continue;
                    out = e.Record;
                    return true;
                }
                return false;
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

ReadResult ReadFoundRecordData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery) {
    return ExtractFoundRecord(ctx, file, sink, recovery);
}

} // namespace dorvane
