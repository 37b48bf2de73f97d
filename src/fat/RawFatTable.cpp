#include "fat/RawFatTable.h"

#include <algorithm>

#include "base/ByteReader.h"
#include "base/CheckedMath.h"
#include "engine/FileInfo.h"
#include "engine/ScanContext.h"

namespace dorvane {

namespace {

// Byte offset of table copy k from the region's start.
std::optional<std::int64_t> CopyOffset(const DriveInfo& d, int k) {
    const std::int64_t sector = d.FatReserved + static_cast<std::int64_t>(k) * d.FatSize;
    return CheckedMul<std::int64_t>(sector, d.SectorBytes);
}

std::optional<std::uint32_t> ReadCopy(ScanContext& ctx, int k, std::uint32_t cluster) {
    const DriveInfo& d = ctx.drive;
    const auto base = CopyOffset(d, k);
    if (!base || !ctx.raw) return std::nullopt;
    // An entry past its copy would be read from the next copy or the data area.
    if (d.FatSize > 0 && std::uint64_t{cluster} * 4 + 4 > std::uint64_t{d.FatSize} * d.SectorBytes)
        return std::nullopt;
    std::uint8_t bytes[4];
    const std::int64_t at = *base + static_cast<std::int64_t>(cluster) * 4;
    if (!ctx.raw->ReadTable(ctx.drive, k, bytes, sizeof bytes, at).ok) return std::nullopt;
    // The top four bits of an entry are reserved and carry no link.
    return ByteReader(bytes, sizeof bytes).u32(0) & 0x0FFFFFFFu;
}

// The entry of copy k, or of the other copy when k cannot be read.
std::optional<std::uint32_t> Entry(ScanContext& ctx, int k, std::uint32_t cluster) {
    if (auto v = ReadCopy(ctx, k, cluster)) return v;
    if (ctx.drive.FatCount < 2) return std::nullopt;
    return ReadCopy(ctx, 1 - k, cluster);
}

} // namespace

std::optional<std::uint32_t> RawNextCluster(ScanContext& ctx, std::uint32_t cluster, bool freeWins) {
    const DriveInfo& d = ctx.drive;
    if (!d.Fat32Found) return cluster + 1;
    if (d.FatCount < 2) return Entry(ctx, 0, cluster);
    if (ctx.fatSecondCopyOnly && *ctx.fatSecondCopyOnly) return Entry(ctx, 1, cluster);
    const auto first = Entry(ctx, 0, cluster);
    const auto second = Entry(ctx, 1, cluster);
    if (!first || !second) return first ? first : second;
    if (*first == *second) return first;
    if (freeWins && (*first == 0 || *second == 0)) return 0u;
    return second;
}

bool RawSizeIsDamage(const DriveInfo& d, std::int64_t size) {
    const std::int64_t cs = static_cast<std::int64_t>(d.FatSectorsPerCluster) * d.SectorBytes;
    return cs > 0 && size > SaturatingMul(std::max<std::int64_t>(d.FatClusters, 0), cs);
}

namespace {

// The last cluster of the volume whose bytes the source holds whole (a cut image ends
// before the volume does).
std::int64_t LastHeldCluster(const ScanContext& ctx, std::int64_t clusterBytes) {
    const DriveInfo& d = ctx.drive;
    std::int64_t last = std::max<std::int64_t>(d.FatClusters, 1);
    const std::int64_t device = ctx.raw ? ctx.raw->DeviceLength() : 0;
    if (device > 0) {
        const std::int64_t dataStart =
            d.RegionStart + static_cast<std::int64_t>(d.FatDataStart) * d.SectorBytes;
        last = std::min(last, device > dataStart ? (device - dataStart) / clusterBytes + 1 : 1);
    }
    return last;
}

std::int64_t ClustersOf(std::int64_t size, std::int64_t clusterBytes) {
    return size / clusterBytes + (size % clusterBytes ? 1 : 0);
}

} // namespace

int RawCondition(ScanContext& ctx, std::uint32_t first, std::int64_t size) {
    if (size <= 0) return 100;
    const DriveInfo& d = ctx.drive;
    const std::int64_t cs = static_cast<std::int64_t>(d.FatSectorsPerCluster) * d.SectorBytes;
    if (cs <= 0) return kConditionUnknown;
    if (RawSizeIsDamage(d, size)) return 0;
    const std::int64_t n = ClustersOf(size, cs);
    // Clusters past the volume, or past the end of a cut image, hold nothing of the file.
    const std::int64_t last = std::min<std::int64_t>(first + n - 1, LastHeldCluster(ctx, cs));
    std::int64_t count = 0;
    for (std::int64_t c = std::max<std::int64_t>(first, 2); c <= last; ++c) {
        if (ctx.Stopped()) break;
        const auto next = RawNextCluster(ctx, static_cast<std::uint32_t>(c), true);
        if (next && *next == 0) ++count;
    }
    return static_cast<int>(std::min<std::int64_t>(count * 100 / n, 100));
}

int RawLiveCondition(ScanContext& ctx, std::uint32_t first, std::int64_t size) {
    if (size <= 0) return 100;
    const DriveInfo& d = ctx.drive;
    const std::int64_t cs = static_cast<std::int64_t>(d.FatSectorsPerCluster) * d.SectorBytes;
    if (cs <= 0) return kConditionUnknown;
    if (RawSizeIsDamage(d, size)) return 0;
    const std::int64_t n = ClustersOf(size, cs);
    const std::int64_t last = LastHeldCluster(ctx, cs);
    std::int64_t held = 0;
    std::int64_t c = first;
    for (std::int64_t k = 0; k < n && c >= 2 && c <= d.FatClusters + 1; ++k) {
        if (ctx.Stopped()) break;
        if (c <= last) ++held;
        if (k + 1 == n) break;
        const auto next = RawNextCluster(ctx, static_cast<std::uint32_t>(c), false);
        if (!next) break; // the table cannot say where the file goes on
        c = *next;
    }
    return static_cast<int>(std::min<std::int64_t>(held * 100 / n, 100));
}

void LoadRawFatTables(ScanContext& ctx) {
    const DriveInfo& d = ctx.drive;
    if (!ctx.raw || !d.Fat32Found) return;
    const auto bytes = CheckedMul<std::int64_t>(d.FatSize, d.SectorBytes);
    for (int k = 0; k < std::min<int>(d.FatCount, 2); ++k) {
        const auto at = CopyOffset(d, k);
        if (at && bytes && *bytes > 0) ctx.raw->LoadTableCache(d, k, *at, static_cast<std::uint64_t>(*bytes));
    }
}

} // namespace dorvane
