#include "engine/FileSink.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace dorvane {

FileSink::FileSink(int fd, std::span<std::uint8_t> buffer, Progress progress)
    : fd_(fd), buffer_(buffer), progress_(std::move(progress)) {}

FileSink::~FileSink() {
    // Owners flush and check; this only keeps what is buffered when they could not.
    (void)Flush();
}

bool FileSink::WriteOut(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::write(fd_, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            error_ = r < 0 ? errno : ENOSPC;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
        onDisk_ += r;
    }
    return true;
}

bool FileSink::Flush() {
    if (used_ == 0) return !Failed();
    const std::size_t n = std::exchange(used_, 0);
    if (Failed()) return false;
    return WriteOut(buffer_.data(), n);
}

bool FileSink::Write(const void* data, std::size_t n) {
    if (Failed()) return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    bool ok = true;
    if (n >= buffer_.size() - used_) {
        // Does not fit: empty the buffer, then pass large blocks straight on.
        ok = Flush() && (n < buffer_.size() || WriteOut(p, n));
    }
    if (ok && n < buffer_.size()) {
        std::memcpy(buffer_.data() + used_, p, n);
        used_ += n;
    }
    if (ok) accepted_ += static_cast<std::int64_t>(n);
    if (progress_) progress_(accepted_);
    return ok;
}

} // namespace dorvane
