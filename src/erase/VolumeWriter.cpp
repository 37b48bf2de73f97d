/*
 * Opens one byte range of a block device or image file for writing, and offers bounded writes,
 * reads and a sync within that range. Open checks the range, the file type and its read-only state
 * on the path, opens a block device with O_EXCL, confirms through fstat that the descriptor is the
 * object checked, finds its size and sector size, and refuses a range past the end. Write and Read
 * shift volume offsets by offset_ and refuse or clip anything outside [0, length).
 */
#include "erase/VolumeWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/CheckedMath.h"

namespace dorvane {

namespace {

WriterOpen Refused(int error, std::string reason = {}) {
    WriterOpen r;
    r.error = error;
    r.reason = std::move(reason);
    return r;
}

} // namespace

WriterOpen VolumeWriter::Open(const std::string& device, std::int64_t offset, std::int64_t length) {
    // length must be positive, so an empty volume is refused, and offset + length must fit in 64
    // bits.
    if (offset < 0 || length <= 0 || !CheckedAdd(offset, length))
        return Refused(EINVAL, fmt::format("no volume of {} bytes at offset {}", length, offset));
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return Refused(errno);
    const bool block = S_ISBLK(st.st_mode);
    if (!block && !S_ISREG(st.st_mode)) return Refused(ENODEV, "neither a block device nor an image file");
    // A read-only image stays read-only, even for root (as the system's read-only
    // attribute does for an administrator).
    if (!block && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Refused(EROFS, "the image file is read-only");
    if (block) {
        // The read-only flag of a device is asked without claiming it.
        const int probe = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
        if (probe < 0) return Refused(errno);
        int readOnly = 0;
        // When BLKROGET fails, the flag stays unknown and the open below decides.
        const bool known = ::ioctl(probe, BLKROGET, &readOnly) == 0;
        ::close(probe);
        if (known && readOnly) return Refused(EROFS, "the device is read-only");
    }
    // O_EXCL on a block device: refused while it is mounted or claimed by another holder.
    const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC | (block ? O_EXCL : 0));
    if (fd < 0) return Refused(errno);
    std::int64_t size = 0;
    // 512 is kept when the device does not report a logical sector size.
    std::uint32_t sectorSize = 512;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int e = errno;
        ::close(fd);
        return Refused(e);
    }
    // The path must still name what was checked above.
    const bool same =
        block ? opened.st_rdev == st.st_rdev
              : (opened.st_dev == st.st_dev && opened.st_ino == st.st_ino && S_ISREG(opened.st_mode));
    if (!same) {
        ::close(fd);
        return Refused(ENODEV, "the device changed while it was opened");
    }
    if (block) {
        std::uint64_t bytes = 0;
        // If the size ioctl fails or the size does not fit in 64 signed bits, size stays 0 and any
        // range is refused below.
        if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0) size = ToInt64(bytes).value_or(0);
        int ssz = 0;
        if (::ioctl(fd, BLKSSZGET, &ssz) == 0 && ssz > 0) sectorSize = static_cast<std::uint32_t>(ssz);
    } else {
        size = opened.st_size;
    }
    // Writing past the end would make an image longer: never.
    if (offset + length > size) {
        ::close(fd);
        // For example, a range at offset 1 MiB of length 100 MiB on a 50 MiB device gives ENOSPC.
        return Refused(ENOSPC, fmt::format("the volume ({} bytes at offset {}) reaches past the end of {} "
                                           "({} bytes)",
                                           length, offset, device, size));
    }
    WriterOpen r;
    // The writer takes ownership of fd and closes it in its destructor.
    r.writer.reset(new VolumeWriter(fd, device, offset, length, block, sectorSize));
    return r;
}

VolumeWriter::VolumeWriter(int fd, std::string path, std::int64_t offset, std::int64_t length, bool block,
                           std::uint32_t sectorSize)
    : fd_(fd), path_(std::move(path)), offset_(offset), length_(length), block_(block),
      sectorSize_(sectorSize) {}

VolumeWriter::~VolumeWriter() {
    if (fd_ >= 0) ::close(fd_);
}

int VolumeWriter::Write(std::int64_t at, const void* data, std::uint64_t count) {
    // The bound: at >= 0 and at + count <= length, computed without overflow.
    if (at < 0 || at > length_ || count > static_cast<std::uint64_t>(length_ - at)) return EINVAL;
    const auto* in = static_cast<const char*>(data);
    std::uint64_t done = 0;
    while (done < count) {
        // pwrite may take fewer bytes than asked; the loop goes on from where it stopped and
        // retries on EINTR.
        const ssize_t n = ::pwrite(fd_, in + done, static_cast<std::size_t>(count - done),
                                   static_cast<off_t>(offset_ + at + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO; // a device that takes nothing will take nothing more
        done += static_cast<std::uint64_t>(n);
        // written_ counts the bytes the device took, including those taken before a later failed
        // write.
        written_ += static_cast<std::uint64_t>(n);
    }
    return 0;
}

int VolumeWriter::Sync() {
    return ::fsync(fd_) == 0 ? 0 : errno;
}

SourceRead VolumeWriter::Read(void* dest, std::uint64_t count, std::int64_t offset) {
    SourceRead r;
    if (offset < 0) {
        r.error = EINVAL;
        return r;
    }
    // Reading at or past the end returns an empty result with no error.
    if (offset >= length_) return r;
    // The count is clipped to the volume: length 1000, offset 900 and count 500 read 100 bytes.
    count = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(length_ - offset));
    return ReadFully(fd_, dest, count, offset_ + offset);
}

} // namespace dorvane
