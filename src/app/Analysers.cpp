/*
 * Builds the build's default analysers, smart-scan hooks, data readers, volume queries and header
 * check out of the file-system modules. DefaultAnalysers wraps SmartScan with the hooks from
 * DefaultSmartScanHooks, and wraps ClusterScan so that a read-back through DefaultReaders follows
 * it. DefaultReaders maps each source kind to its reader; the carved kind reaches the smart-scan
 * hooks again. RegisterVolumeQueries gives DriveSources the NTFS free-cluster query and a
 * boot-sector copy finder whose reads stay inside the volume.
 */
#include "app/Analysers.h"

#include <algorithm>

#include "app/DamagedSourceReadBack.h"
#include "app/ResidentRecordProbe.h"
#include "clusterscan/ClusterScan.h"
#include "engine/FileInfo.h"
#include "engine/HeaderCheck.h"
#include "engine/RawAccess.h"
#include "fat/FatAllocation.h"
#include "fat/FatBoot.h"
#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "fat/RawFatData.h"
#include "ntfs/FoundRecords.h"
#include "ntfs/NtfsBoot.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsExtract.h"
#include "ntfs/NtfsVolumeQueries.h"
#include "smartscan/SmartScan.h"
#include "view/PreviewMethods.h"

namespace dorvane {

SmartScanHooks DefaultSmartScanHooks() {
    SmartScanHooks hooks;
    // Live files are passed over where the volume's own allocation can be read.
    hooks.allocation = [](ScanContext& ctx) -> AllocationMap {
        // An unallocated region has no allocation of its own to read, so it gets an empty map.
        if (ctx.drive.Unallocated()) return {};
        // FsType 3 goes to the NTFS map and 2 to the FAT map; any other type gets an empty map.
        if (ctx.drive.FsType == 3) return NtfsAllocationMap(ctx);
        if (ctx.drive.FsType == 2) return FatAllocationMap(ctx);
        return {};
    };
    // Each call makes a new probe, so no two users share one.
    hooks.residentProbe = [] { return std::make_unique<ResidentRecordProbe>(); };
    return hooks;
}

AnalyserSet DefaultAnalysers() {
    AnalyserSet set;
    // The hooks are built once, when the set is made, and are captured by value.
    set.SmartScan = [hooks = DefaultSmartScanHooks()](ScanContext& ctx) { return SmartScan(ctx, hooks); };
    set.NtfsDefault = NtfsDefaultScan;
    set.FatDefault = FatDefaultScan;
    set.ClusterScan = [readers = DefaultReaders()](ScanContext& ctx, int mode) {
        // One reader for the scan and the read-back: what it met while scanning decides it.
        const RawUse raw(ctx);
        // The count is taken before the scan, so the read-back only covers records this scan
        // added; with 500 before and 200 found, it covers indices 500 to 699.
        const std::size_t first = ctx.catalogue.Count();
        const int result = ClusterScan(ctx, mode);
        // The read-back runs only after a positive result and an unstopped scan.
        if (result > 0 && !ctx.Stopped()) ReadBackOnDamagedSource(ctx, readers, first);
        return result;
    };
    return set;
}

DataReaders DefaultReaders() {
    DataReaders readers;
    readers.Register(kSourceFat1216, ReadFatFileData);
    readers.Register(kSourceFat32, ReadFatFileData);
    readers.Register(kSourceNtfs, ReadNtfsFileData);
    // Carved data is copied with the smart-scan hooks; the reader's bool argument is ignored here.
    readers.Register(kSourceCarved,
                     [hooks = DefaultSmartScanHooks()](ScanContext& ctx, const FileInfo& f, DataSink& sink,
                                                       bool) { return CopyCarvedData(ctx, f, sink, hooks); });
    readers.Register(kSourceRawFat, CopyRawFatFileData);
    readers.Register(kSourceRawNtfs, ReadFoundRecordData);
    return readers;
}

void RegisterVolumeQueries(DriveSources& sources) {
    sources.NtfsFreeClusters = NtfsFreeClusters;
    sources.FindBootSector = [](ByteSource& dev, std::int64_t offset,
                                std::int64_t length) -> std::optional<BootSectorCopy> {
        // Nothing past the volume: a partition's neighbour is no copy of its boot sector.
        const TableRead read = [&](void* dest, std::size_t count, std::int64_t at) {
            // Reads starting outside [0, length) give 0 bytes, and reads near the end are clipped:
            // with length 1000, at 900 and count 512, only 100 bytes are read, from offset + 900.
            if (at < 0 || at >= length) return std::size_t{0};
            return static_cast<std::size_t>(
                dev.Read(dest, std::min<std::size_t>(count, static_cast<std::size_t>(length - at)),
                         offset + at)
                    .bytes);
        };
        // NTFS is tried first; only when it finds nothing is the primary sector read to look for a
        // FAT32 backup boot sector.
        if (auto ntfs = FindNtfsBootSector(read, length)) return ntfs;
        // Zeroed, and only got bytes are handed on, so a short read never exposes stale data.
        std::uint8_t primary[512] = {};
        const std::size_t got = read(primary, sizeof primary, 0);
        return FindFat32BackupBoot(read, ByteReader(primary, got));
    };
}

} // namespace dorvane

namespace dorvane {

HeaderCheck DefaultHeaderCheck() {
    return RecogniseImageHeader;
}

} // namespace dorvane
