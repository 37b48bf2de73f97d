// Fuzzes the geometry the drive list reads from a volume's boot sector: the first 512
// bytes of the input are the boot sector, the rest the volume after it (the FAT tables
// whose free entries are counted).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "base/CheckedMath.h"
#include "volume/VolumeGeometry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvane;
    if (size < 512) return 0;
    const std::span<const std::uint8_t> volume(data, size);
    const TableRead read = [&](void* dest, std::size_t count, std::int64_t offset) -> std::size_t {
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= volume.size()) return 0;
        const std::size_t n = std::min<std::size_t>(count, volume.size() - static_cast<std::size_t>(offset));
        std::memcpy(dest, volume.data() + offset, n);
        return n;
    };
    const auto g = BootGeometry(volume.first(512), read);
    if (!g) return 0;
    // Whatever the fields said, the sizes the drive list shows must fit.
    if (g->BytesPerCluster == 0 || g->TotalClusters < 0 ||
        !CheckedMul<std::int64_t>(g->TotalClusters, g->BytesPerCluster) || g->FreeClusters > g->TotalClusters)
        std::abort();
    return 0;
}
