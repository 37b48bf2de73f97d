#include "volume/BootProbe.h"

#include "base/ByteReader.h"
#include "base/CheckedMath.h"
#include "volume/VolumeGeometry.h"

namespace dorvane {

FsProbeResult ProbeBootSector(ByteSource& source, std::int64_t offset, std::int64_t length) {
    FsProbeResult r;
    std::uint8_t sector[512];
    if (length < 512 || source.Read(sector, sizeof sector, offset).bytes != sizeof sector) return r;
    // The geometry check refuses what is neither FAT nor NTFS; the free count is not wanted.
    const auto g = BootGeometry(sector, [](void*, std::size_t, std::int64_t) { return std::size_t{0}; });
    if (!g) return r;
    const ByteReader b(sector, sizeof sector);
    if (b.chars(3, 4) == "NTFS") {
        r.Type = "ntfs";
        return r;
    }
    r.Type = "vfat";
    const bool fat32Layout = b.u16(0x16) == 0;
    r.Version = fat32Layout ? "FAT32" : g->TotalClusters < 4085 ? "FAT12" : "FAT16";
    // The extended boot record, when there is one, holds the label.
    const std::size_t ebr = fat32Layout ? 0x40 : 0x24;
    if (b.u8(ebr + 2) == 0x29) {
        std::string label(b.chars(ebr + 7, 11));
        while (!label.empty() && (label.back() == ' ' || label.back() == '\0'))
            label.pop_back();
        if (label != "NO NAME") r.Label = label;
    }
    return r;
}

} // namespace dorvane
