/*
 * Implements the three byte sources. DeviceSource clamps a volume's extent to the device or image
 * it opened and reads it with ReadFully. SliceSource narrows another source to a window and
 * forwards shifted reads. MemorySource copies out of a span. Every Read refuses a negative offset
 * with EINVAL, returns zero bytes and no error at or past its end, and shortens count to what
 * remains, so a short read means the end or an error.
 */
#include "volume/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "base/CheckedMath.h"

namespace dorvane {

std::shared_ptr<DeviceSource> DeviceSource::Open(const std::string& path, std::int64_t offset,
                                                 std::int64_t length, int& error) {
    Device device;
    if (!device.Open(path)) {
        error = device.Error();
        return nullptr;
    }
    error = 0;
    // Example: a 1000-byte image with offset 200 and length 0 gets length 800, and so does length
    // 900. An unknown size (0) keeps the length as given.
    offset = std::max<std::int64_t>(offset, 0);
    // A volume never reaches past the end of what holds it (a cut image).
    const std::int64_t room = device.Size() > offset ? device.Size() - offset : 0;
    if (length <= 0 || (device.Size() > 0 && length > room)) length = device.Size() > 0 ? room : length;
    return std::shared_ptr<DeviceSource>(
        new DeviceSource(std::move(device), offset, std::max<std::int64_t>(length, 0)));
}

DeviceSource::DeviceSource(Device device, std::int64_t offset, std::int64_t length)
    : device_(std::move(device)), offset_(offset), length_(length) {}

SourceRead DeviceSource::Read(void* dest, std::uint64_t count, std::int64_t offset) {
    SourceRead r;
    if (offset < 0) {
        r.error = EINVAL;
        return r;
    }
    // A length of 0 means the end is unknown; no clamp is applied and the read stops only where
    // pread does.
    if (length_ > 0) {
        if (offset >= length_) return r;
        count = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(length_ - offset));
    }
    // The base offset plus the volume offset could overflow int64; that is refused like a negative
    // offset.
    const auto at = CheckedAdd(offset_, offset);
    if (!at) {
        r.error = EINVAL;
        return r;
    }
    // pread with its own position: one handle serves every reader of the volume.
    return ReadFully(device_.Fd(), dest, count, *at);
}

SourceRead ReadFully(int fd, void* dest, std::uint64_t count, std::int64_t at) {
    SourceRead r;
    auto* out = static_cast<char*>(dest);
    // pread may deliver fewer bytes than asked, so the loop continues from the file position plus
    // the bytes already done. A return of 0 is the end of the file and leaves error at 0.
    while (r.bytes < count) {
        const ssize_t n = ::pread(fd, out + r.bytes, static_cast<std::size_t>(count - r.bytes),
                                  static_cast<off_t>(at + static_cast<std::int64_t>(r.bytes)));
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = errno;
            break;
        }
        if (n == 0) break;
        r.bytes += static_cast<std::uint64_t>(n);
    }
    return r;
}

SliceSource::SliceSource(std::shared_ptr<ByteSource> whole, std::int64_t offset, std::int64_t length)
    : whole_(std::move(whole)), offset_(std::max<std::int64_t>(offset, 0)) {
    const std::int64_t size = whole_->Length();
    const std::int64_t room = size > offset_ ? size - offset_ : 0;
    // Example: a whole of 1000 bytes with offset 200 and length 0 gives 800, length 300 gives 300,
    // and an offset past the end gives 0.
    length_ = length <= 0 || length > room ? room : length;
}

SourceRead SliceSource::Read(void* dest, std::uint64_t count, std::int64_t offset) {
    SourceRead r;
    if (offset < 0) {
        r.error = EINVAL;
        return r;
    }
    if (offset >= length_) return r;
    count = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(length_ - offset));
    // offset is below length_, which is at most size minus offset_, so the shifted offset stays
    // inside the whole and cannot overflow.
    return whole_->Read(dest, count, offset_ + offset);
}

SourceRead MemorySource::Read(void* dest, std::uint64_t count, std::int64_t offset) {
    SourceRead r;
    if (offset < 0) {
        r.error = EINVAL;
        return r;
    }
    // The vector-owning constructor points view_ at owned_, so both constructors are read through
    // the span.
    if (static_cast<std::uint64_t>(offset) >= view_.size()) return r;
    r.bytes = std::min<std::uint64_t>(count, view_.size() - static_cast<std::uint64_t>(offset));
    std::memcpy(dest, view_.data() + offset, static_cast<std::size_t>(r.bytes));
    return r;
}

} // namespace dorvane
