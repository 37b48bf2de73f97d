#include "volume/VolumeProbe.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/ByteReader.h"
#include "base/CheckedMath.h"
#include "volume/RawReader.h"

namespace dorvane {

namespace {

constexpr std::size_t kSector = bootsector::kBytes;
constexpr std::uint32_t kDefaultRecordBytes = 1024;
// Where the FAT32 boot sector keeps its backup, in sectors.
constexpr std::int64_t kFat32BackupSector = 6;

enum class Kind { None, Fat32, Ntfs };

struct Probe {
    DriveInfo& d;
    RawReader& reader;
    std::array<std::uint8_t, kSector> sector{};
    Kind first = Kind::None; // the kind whose sector count the volume took

    bool Read(std::int64_t offset) {
        if (offset < 0) return false;
        const RawResult r = reader.RawRead(sector.data(), sector.size(), offset);
        return r.ok && r.bytes == sector.size();
    }

    // An image file has no sector size of its own: the boot sector's is the volume's.
    void AdoptSectorSize(std::uint32_t bps) {
        if (reader.IsBlockDevice() || bps == 0 || bps == d.SectorBytes || first != Kind::None) return;
        d.SectorBytes = bps;
        d.TotalSectors = d.TotalBytes / bps;
    }

    void TakeFat32() {
        const FatBootSector b = FatBootSector::Parse(ByteReader(sector.data(), sector.size()));
        AdoptSectorSize(b.BytesPerSector);
        d.FatSectorsPerCluster = b.SectorsPerCluster;
        d.FatClusters = d.TotalBytes / b.ClusterBytes();
        d.FatCount = static_cast<std::uint8_t>(b.NumFats);
        d.FatReserved = static_cast<std::uint16_t>(b.ReservedSectors);
        d.FatSize = b.FatSize32;
        const std::uint64_t dataStart = std::uint64_t{d.FatCount} * d.FatSize + d.FatReserved;
        d.FatDataStart = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataStart, UINT32_MAX));
        d.FatRootCluster = b.RootCluster;
        if (first == Kind::None) {
            const std::int64_t own = std::max<std::int64_t>(b.TotalSectors32, b.TotalSectors16);
            d.TotalSectors = std::min(d.TotalSectors, own);
            first = Kind::Fat32;
        }
        d.Fat32Found = 1;
    }

    // Called only for a sector IsNtfsBootSectorRaw accepted: the sizes are all usable.
    void TakeNtfs() {
        const NtfsBootFields f = ReadNtfsBootFields(sector);
        AdoptSectorSize(f.BytesPerSector);
        d.NtfsSectorsPerCluster = f.SectorsPerCluster;
        d.NtfsClusters = f.TotalSectors / f.SectorsPerCluster;
        // A record size no volume uses would let a hostile field size the scan's scratch.
        d.RecordBytes = f.RecordSize != 0 ? f.RecordSize : kDefaultRecordBytes;
        if (first == Kind::None) {
            d.TotalSectors = std::min(d.TotalSectors, f.TotalSectors);
            first = Kind::Ntfs;
        }
        d.NtfsFound = 1;
    }

    // One place: FAT32 first when wanted, else NTFS. Returns the kind taken.
    Kind Test(std::int64_t offset, bool fat32, bool ntfs) {
        if (!Read(offset)) return Kind::None;
        if (fat32 && !d.Fat32Found && IsFat32BootSector(sector)) {
            TakeFat32();
            return Kind::Fat32;
        }
        if (ntfs && !d.NtfsFound && IsNtfsBootSectorRaw(sector)) {
            TakeNtfs();
            return Kind::Ntfs;
        }
        return Kind::None;
    }

    // The backup of a volume with larger sectors than the image claims lies at 6 of its own
    // sectors; taken only when it says that sector size.
    void BackupOfLargerSectors(std::int64_t regionStart) {
        if (reader.IsBlockDevice()) return;
        for (const std::uint32_t bps : {1024u, 2048u, 4096u}) {
            if (d.Fat32Found || bps <= d.SectorBytes) continue;
            if (!Read(regionStart + kFat32BackupSector * bps) || !IsFat32BootSector(sector)) continue;
            if (ByteReader(sector.data(), sector.size()).u16(bootsector::kBytesPerSector) == bps) TakeFat32();
        }
    }

    bool BothFound() const { return d.Fat32Found && d.NtfsFound; }

    // The three places shifted by delta; a find moves the region when the other kind is
    // still missing (the shifted sector is then the only evidence of where the volume is).
    void Shifted(std::int64_t r, std::int64_t e, std::int64_t s, std::int64_t delta) {
        const auto move = [&](Kind found, bool end) {
            const bool other = found == Kind::Fat32 ? d.NtfsFound : d.Fat32Found;
            if (found == Kind::None || other) return;
            d.RegionStart = SaturatingAdd(d.RegionStart, delta);
            if (end) d.RegionEnd = SaturatingAdd(d.RegionEnd, delta);
        };
        if (BothFound()) return;
        move(Test(r + delta, true, true), false);
        if (!d.Fat32Found) move(Test(r + kFat32BackupSector * s + delta, true, false), false);
        if (!d.NtfsFound) move(Test(e - s + delta, false, true), true);
    }

    void NtfsDefaults() {
        // This platform counts as a recent system: 4 KiB clusters whatever the size.
        d.NtfsSectorsPerCluster = 8;
        // Without a cluster count no found record could be read back.
        d.NtfsClusters = d.TotalSectors / d.NtfsSectorsPerCluster;
        d.RecordBytes = kDefaultRecordBytes;
    }

    void Fat32Defaults(std::int64_t size) {
        if (!d.NtfsFound && d.SectorBytes > 0) d.TotalSectors = size / d.SectorBytes;
        const std::int64_t t = d.TotalSectors;
        std::uint32_t spc = 0;
        if (t < 66601)
            spc = 0;
        else if (t < 532481)
            spc = 1;
        else if (t < 16777217)
            spc = 8;
        else if (t < 33554433)
            spc = 16;
        else if (t < 67108865)
            spc = 32;
        else
            spc = 64;
        d.FatSectorsPerCluster = spc;
        if (spc == 0) return;
        d.FatReserved = 32;
        d.FatCount = 2;
        d.FatRootCluster = 2;
        d.FatClusters = t / spc;
        const std::int64_t per = 128 * static_cast<std::int64_t>(spc) + 1;
        const std::int64_t fatSize = (t - 32 + per - 1) / per;
        d.FatSize = static_cast<std::uint32_t>(std::clamp<std::int64_t>(fatSize, 0, UINT32_MAX));
        const std::uint64_t start = 2 * std::uint64_t{d.FatSize} + spc + 32;
        // Recent systems align the data area; the power of two at or above the estimate.
        d.FatDataStart =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(std::bit_ceil(start), UINT32_MAX));
    }
};

// A drive the list gave no region yet: its extent on its device.
void EnsureRegion(DriveInfo& d, std::int64_t deviceLength) {
    if (d.RegionEnd > d.RegionStart) return;
    d.RegionStart = d.Unallocated() ? d.ExtentOffset : d.DeviceOffset;
    std::int64_t length = d.ExtentLength > 0 ? d.ExtentLength : d.TotalBytes;
    if (length <= 0) length = std::max<std::int64_t>(deviceLength - d.RegionStart, 0);
    d.RegionEnd = SaturatingAdd(d.RegionStart, length);
}

// Empties the probe's findings and takes the device's geometry.
bool Start(DriveInfo& d, RawReader& reader) {
    reader.EmptyCaches();
    d.Fat32Found = 0;
    d.NtfsFound = 0;
    d.FatSize = 0;
    if (!reader.IsOpen() || reader.SectorSize() == 0) return false;
    EnsureRegion(d, reader.DeviceLength());
    d.SectorBytes = reader.SectorSize();
    if (d.TotalBytes <= 0) d.TotalBytes = d.RegionEnd - d.RegionStart;
    d.TotalSectors = d.TotalBytes / d.SectorBytes;
    return true;
}

} // namespace

bool ProbeVolume(DriveInfo& d, RawReader& reader) {
    if (!Start(d, reader)) return false;
    Probe p{d, reader};
    const std::int64_t r = d.RegionStart;
    const std::int64_t e = d.RegionEnd;
    const std::int64_t s = d.SectorBytes;
    p.Test(r, true, true);
    // The sector size may have changed with what the primary said.
    const std::int64_t ss = d.SectorBytes;
    if (!d.Fat32Found) p.Test(r + kFat32BackupSector * ss, true, false);
    p.BackupOfLargerSectors(r);
    if (!d.NtfsFound) p.Test(e - s, false, true);
    p.Shifted(r, e, s, kTrackShift);
    p.Shifted(r, e, s, -kTrackShift);

    const std::int64_t size = d.ExtentLength != 0 ? d.ExtentLength : d.TotalBytes;
    if (d.NtfsFound)
        d.FsType = 3;
    else
        p.NtfsDefaults();
    if (d.Fat32Found)
        d.FsType = 2;
    else
        p.Fat32Defaults(size);
    reader.EmptyCaches();
    return true;
}

bool QuickProbe(DriveInfo& d, RawReader& reader) {
    d.FsType = 0;
    if (!Start(d, reader)) return false;
    Probe p{d, reader};
    const std::int64_t r = d.RegionStart;
    for (const std::int64_t at : {r, r + kFat32BackupSector * static_cast<std::int64_t>(d.SectorBytes)}) {
        const Kind k = p.Test(at, true, true);
        if (k == Kind::Fat32) d.FsType = 2;
        if (k == Kind::Ntfs) d.FsType = 3;
        if (k != Kind::None) break;
    }
    reader.EmptyCaches();
    return d.FsType != 0;
}

} // namespace dorvane
