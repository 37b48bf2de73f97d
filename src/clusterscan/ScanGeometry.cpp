#include "clusterscan/ScanGeometry.h"

#include <array>

#include "engine/ScanContext.h"
#include "ntfs/NtfsBoot.h"

namespace dorvane {

// TODO(lead): the volume probe (backup boot sectors, shifted partitions, FAT32 geometry)
// replaces this when it lands; this reads the primary NTFS boot sector only.
bool ProbeScanGeometry(ScanContext& ctx) {
    if (!ctx.source) return false;
    DriveInfo& d = ctx.drive;
    d.SectorBytes = ctx.source->SectorSize() ? ctx.source->SectorSize() : 512;
    const std::int64_t length = ctx.source->Length() > 0 ? ctx.source->Length() : d.TotalBytes;
    d.TotalSectors = length / d.SectorBytes;
    d.NtfsFound = 0;
    d.NtfsSectorsPerCluster = 8;
    d.RecordBytes = 1024;
    std::array<std::uint8_t, 512> sector{};
    if (ctx.source->Read(sector.data(), sector.size(), 0).bytes == sector.size() &&
        IsNtfsBootSector(sector)) {
        const NtfsBootFields boot = ReadNtfsBootFields(sector);
        if (boot.SectorsPerCluster != 0 && boot.RecordSize >= 1024) {
            d.NtfsFound = 1;
            // In the device's sectors: an image of a 4 KiB-sector volume reads in 512-byte ones.
            const std::uint64_t spc = boot.ClusterBytes() / d.SectorBytes;
            d.NtfsSectorsPerCluster = spc ? static_cast<std::uint32_t>(spc) : 1;
            d.RecordBytes = boot.RecordSize;
            const std::int64_t bootSectors =
                boot.TotalSectors > 0 ? boot.TotalSectors * boot.BytesPerSector / d.SectorBytes : 0;
            // A source shorter than its volume (a cut image) is read to the volume's end, so
            // that the missing part is reported rather than taken for the end.
            if (bootSectors > 0) d.TotalSectors = bootSectors;
        }
    }
    d.NtfsClusters = d.TotalSectors / d.NtfsSectorsPerCluster;
    return true;
}

} // namespace dorvane
