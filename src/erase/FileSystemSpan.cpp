/*
 * Reads the first sector and sizes the file system from it, testing NTFS first, then FAT, and
 * giving 0 for neither.
 */
#include "erase/FileSystemSpan.h"

#include <array>

#include "base/CheckedMath.h"
#include "fat/FatBoot.h"
#include "ntfs/NtfsBoot.h"
#include "volume/ByteSource.h"

namespace dorvane {

std::int64_t FileSystemSpan(ByteSource& volume) {
    std::array<std::uint8_t, kFatBootSectorBytes> sector{};
    const SourceRead got = volume.Read(sector.data(), sector.size(), 0);
    const std::span<const std::uint8_t> bytes(sector.data(), static_cast<std::size_t>(got.bytes));
    if (IsNtfsBootSector(bytes)) {
        const NtfsBootFields f = ReadNtfsBootFields(bytes);
        // NTFS counts one more sector for its backup boot sector: 2047 sectors of 512 bytes give
        // 1048576. An overflow or bad geometry gives 0.
        const auto sectors = CheckedAdd<std::int64_t>(f.TotalSectors, 1);
        const auto span = sectors ? CheckedMul<std::int64_t>(*sectors, f.BytesPerSector) : std::nullopt;
        return HasVolumeGeometry(f) && span ? *span : 0;
    }
    const ByteReader r(bytes);
    if (!VerifyFatBootSector(r)) return 0;
    const FatBootSector b = FatBootSector::Parse(r);
    return b.TotalSectors() * b.BytesPerSector;
}

} // namespace dorvane
