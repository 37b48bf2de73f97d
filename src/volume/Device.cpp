/*
 * Owns one read-only descriptor together with what fstat and the block ioctls report about it:
 * size, logical sector size and whether it is a block device. Open closes any earlier descriptor
 * first, accepts only block devices and regular files, and keeps errno in error_ on each failure.
 * Moves hand the descriptor over, so only one object closes it.
 */
#include "volume/Device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace dorvane {

Device::~Device() {
    Close();
}

// fd_ starts at -1 here, so the Close inside the assignment does nothing.
Device::Device(Device&& other) noexcept {
    *this = std::move(other);
}

Device& Device::operator=(Device&& other) noexcept {
    if (this != &other) {
        // Close first so the descriptor this object held is not leaked.
        Close();
        fd_ = other.fd_;
        size_ = other.size_;
        sectorSize_ = other.sectorSize_;
        block_ = other.block_;
        error_ = other.error_;
        path_ = std::move(other.path_);
        // Leaving other at -1 keeps its destructor from closing the descriptor that now belongs
        // here.
        other.fd_ = -1;
    }
    return *this;
}

bool Device::Open(const std::string& path) {
    Close();
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        error_ = errno;
        Close();
        return false;
    }
    block_ = S_ISBLK(st.st_mode);
    if (block_) {
        std::uint64_t bytes = 0;
        if (::ioctl(fd_, BLKGETSIZE64, &bytes) == 0) size_ = static_cast<std::int64_t>(bytes);
        int ssz = 0;
        // The sector size is kept only when the ioctl succeeds with a positive value; otherwise
        // the default 512 stands.
        if (::ioctl(fd_, BLKSSZGET, &ssz) == 0 && ssz > 0) sectorSize_ = static_cast<std::uint32_t>(ssz);
    } else if (S_ISREG(st.st_mode)) {
        size_ = st.st_size;
    } else {
        // Directories, pipes and character devices are refused with ENODEV, and their descriptor
        // is closed.
        error_ = ENODEV;
        Close();
        return false;
    }
    error_ = 0;
    return true;
}

void Device::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::size_t Device::ReadAt(void* dest, std::size_t count, std::int64_t offset) {
    if (fd_ < 0 || offset < 0) {
        // A closed device gives EBADF, a negative offset EINVAL, and no bytes.
        error_ = fd_ < 0 ? EBADF : EINVAL;
        return 0;
    }
    auto* out = static_cast<char*>(dest);
    std::size_t done = 0;
    error_ = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(fd_, out + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            break;
        }
        if (n == 0) break; // end of device
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::string FormatOsError(const std::string& text, int code) {
    // Example: text "Cannot open" with code 2 gives "Cannot open: No such file or directory (2)".
    return fmt::format("{}: {} ({})", text, std::strerror(code), code);
}

} // namespace dorvane
