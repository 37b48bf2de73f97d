/*
 * Builds a DriveIdentity from stat data. A block device gives its device number, a media sequence
 * from sysfs and a size from BLKGETSIZE64 or the sysfs sector count. A regular file gives its
 * device, inode, size and a birth or modification time from statx. IdentifyOpen works from a
 * descriptor, IdentifyPath from a path, and IdentifySource uses a DeviceSource's descriptor when
 * it has one. Anything else, or anything that cannot be examined, yields an all-zero identity.
 */
#include "volume/DriveIdentity.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/CheckedMath.h"
#include "volume/ByteSource.h"
#include "volume/SysFiles.h"

namespace dorvane {

namespace {

// diskseq lives with the disk; a partition's folder lies inside its disk's.
std::uint64_t MediaSeq(dev_t rdev, const std::string& sysDevBlock) {
    // Example: device 8:17 under the default folder is /sys/dev/block/8:17.
    const std::filesystem::path dev = fmt::format("{}/{}:{}", sysDevBlock, major(rdev), minor(rdev));
    long long seq = ReadNumberFile(dev / "diskseq");
    // A negative value means no diskseq file was read. Only a folder that holds a "partition" file
    // falls back to its parent disk's.
    if (seq < 0 && std::filesystem::exists(dev / "partition")) seq = ReadNumberFile(dev / ".." / "diskseq");
    // Zero or negative values both become 0, the "kernel has none" value.
    return seq > 0 ? static_cast<std::uint64_t>(seq) : 0;
}

std::int64_t Nanoseconds(const struct statx_timestamp& t) {
    // Example: 2 s and 5 ns give 2000000005.
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// Birth time where the file system keeps one, else the last change of contents.
std::int64_t FileTime(int dirfd, const char* path, int flags) {
    struct statx sx {};
    // A failed statx gives 0, so the time adds nothing to the comparison.
    if (::statx(dirfd, path, flags, STATX_BTIME | STATX_MTIME, &sx) != 0) return 0;
    if (sx.stx_mask & STATX_BTIME) return Nanoseconds(sx.stx_btime);
    return sx.stx_mask & STATX_MTIME ? Nanoseconds(sx.stx_mtime) : 0;
}

DriveIdentity FromStat(const struct stat& st, int fd, const std::string& sysDevBlock) {
    DriveIdentity id;
    if (S_ISBLK(st.st_mode)) {
        id.device = st.st_rdev;
        id.mediaSeq = MediaSeq(st.st_rdev, sysDevBlock);
        std::uint64_t bytes = 0;
        // IdentifyPath passes -1, so it always takes the size from sysfs.
        if (fd >= 0 && ::ioctl(fd, BLKGETSIZE64, &bytes) == 0) {
            id.size = static_cast<std::int64_t>(bytes);
        } else {
            const std::filesystem::path dev =
                fmt::format("{}/{}:{}", sysDevBlock, major(st.st_rdev), minor(st.st_rdev));
            const long long sectors = ReadNumberFile(dev / "size");
            // 512-byte units; a count whose bytes do not fit is no device's size.
            id.size = sectors > 0 ? CheckedMul<std::int64_t>(sectors, 512).value_or(0) : 0;
        }
    } else if (S_ISREG(st.st_mode)) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.size = st.st_size;
    }
    return id;
}

} // namespace

DriveIdentity IdentifyOpen(int fd, const std::string& sysDevBlock) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    DriveIdentity id = FromStat(st, fd, sysDevBlock);
    // AT_EMPTY_PATH with an empty path makes statx examine the descriptor itself rather than a
    // name.
    if (S_ISREG(st.st_mode)) id.fileTime = FileTime(fd, "", AT_EMPTY_PATH);
    return id;
}

DriveIdentity IdentifyPath(const std::string& path, const std::string& sysDevBlock) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    DriveIdentity id = FromStat(st, -1, sysDevBlock);
    if (S_ISREG(st.st_mode)) id.fileTime = FileTime(AT_FDCWD, path.c_str(), 0);
    return id;
}

DriveIdentity IdentifySource(const ByteSource& source, const std::string& path) {
    // The descriptor identifies exactly what was opened. Other sources fall back to what the path
    // names now, under the default sysfs folder.
    if (const auto* device = dynamic_cast<const DeviceSource*>(&source)) return IdentifyOpen(device->Fd());
    return IdentifyPath(path);
}

} // namespace dorvane
