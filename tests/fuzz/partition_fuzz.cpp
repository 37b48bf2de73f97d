// Fuzzes what the drive list learns from a disk's first sectors through libblkid: its
// partition table (starts and lengths, counted in sectors, become byte offsets) and the
// file system of each stretch. The input is the whole disk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "volume/FsProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvane;
    if (size < 512) return 0;
    const int fd = ::memfd_create("disk", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        const auto disk = static_cast<std::int64_t>(size);
        if (const auto parts = ProbePartitions(fd, disk)) {
            for (const PartitionEntry& p : *parts) {
                // Every entry kept lies on the disk and has bytes.
                if (p.Start < 0 || p.Start >= disk || p.Length <= 0) std::abort();
                (void)ProbeFilesystem(fd, p.Start, std::min(p.Length, disk - p.Start));
            }
        }
        (void)ProbeFilesystem(fd, 0, disk);
    }
    ::close(fd);
    return 0;
}
