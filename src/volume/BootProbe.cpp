#include "volume/BootProbe.h"

#include "base/ByteReader.h"
#include "volume/BootSectorLayout.h"
#include "volume/VolumeGeometry.h"

namespace dorvane {

FsProbeResult ProbeBootSector(ByteSource& source, std::int64_t offset, std::int64_t length) {
    FsProbeResult r;
    std::uint8_t sector[bootsector::kBytes];
    if (length < bootsector::kBytes || source.Read(sector, sizeof sector, offset).bytes != sizeof sector)
        return r;
    // The geometry check refuses what is neither FAT nor NTFS; the free count is not wanted.
    const auto g = BootGeometry(sector, [](void*, std::size_t, std::int64_t) { return std::size_t{0}; });
    if (!g) return r;
    const ByteReader b(sector, sizeof sector);
    if (b.chars(bootsector::kOemName, 4) == "NTFS") {
        r.Type = "ntfs";
        return r;
    }
    r.Type = "vfat";
    const bool fat32Layout = b.u16(bootsector::kSectorsPerFat16) == 0;
    r.Version = fat32Layout ? "FAT32" : g->TotalClusters < 4085 ? "FAT12" : "FAT16";
    // The extended boot record, when there is one, holds the label.
    namespace ebr = bootsector::ebr;
    const std::size_t at = fat32Layout ? bootsector::fat32::kExtended : bootsector::fat16::kExtended;
    if (b.u8(at + ebr::kSignature) == 0x29) {
        std::string label(b.chars(at + ebr::kLabel, ebr::kLabelBytes));
        while (!label.empty() && (label.back() == ' ' || label.back() == '\0'))
            label.pop_back();
        if (label != "NO NAME") r.Label = label;
    }
    return r;
}

} // namespace dorvane
