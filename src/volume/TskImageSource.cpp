/*
 * Opens a disk image container through The Sleuth Kit's image layer and serves it as a ByteSource.
 * Open maps the format to a library image type, rejects images of no bytes and hands the library
 * handle to the object, whose destructor closes it. Read clips each request to the image size and
 * loops in chunks of at most kMaxRead, keeping any bytes already delivered when the library fails.
 * Partitions opens the volume-system layer over the same handle and lists partitions as byte
 * ranges. Library errors are read and reset so a later call never reports a stale one.
 */
#include "volume/TskImageSource.h"

#include <algorithm>
#include <cerrno>
#include <tsk/base/tsk_base.h>
#include <tsk/img/tsk_img.h>
#include <tsk/vs/tsk_vs.h>

#include "base/CheckedMath.h"

namespace dorvane {

namespace {

// Raw and SplitRaw break out of the switch and share the raw type below.
TSK_IMG_TYPE_ENUM TskType(ImageFormat format) {
    switch (format) {
    case ImageFormat::Ewf:
        return TSK_IMG_TYPE_EWF_EWF;
    case ImageFormat::Vmdk:
        return TSK_IMG_TYPE_VMDK_VMDK;
    case ImageFormat::Vhd:
        return TSK_IMG_TYPE_VHD_VHD;
    case ImageFormat::Raw:
    case ImageFormat::SplitRaw:
        break;
    }
    return TSK_IMG_TYPE_RAW; // finds the other pieces of a split image by their names
}

// A null error text becomes "unknown error"; trailing newlines and spaces are stripped, and the
// error is reset so the next call starts clean.
std::string LastError() {
    const char* e = tsk_error_get();
    std::string s = e ? e : "unknown error";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    tsk_error_reset();
    return s;
}

// Reads of at most this much at a time: the library takes a size_t and gives a ssize_t.
constexpr std::uint64_t kMaxRead = 64ull << 20;

} // namespace

std::shared_ptr<TskImageSource> TskImageSource::Open(const std::string& path, ImageFormat format,
                                                     std::string& error) {
    // Cleared first so a failure below reports this open and not an earlier one.
    tsk_error_reset();
    TSK_IMG_INFO* image = tsk_img_open_utf8_sing(path.c_str(), TskType(format), 0);
    if (!image) {
        error = LastError();
        return nullptr;
    }
    // No object will own the handle on this path, so it is closed here.
    if (image->size <= 0) {
        tsk_img_close(image);
        error = "the image holds no bytes";
        return nullptr;
    }
    error.clear();
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<TskImageSource>(new TskImageSource(image, path));
}

TskImageSource::TskImageSource(TSK_IMG_INFO* image, std::string path)
    : image_(image), path_(std::move(path)) {}

TskImageSource::~TskImageSource() {
    tsk_img_close(image_);
}

std::int64_t TskImageSource::Length() const {
    return image_->size;
}

std::uint32_t TskImageSource::SectorSize() const {
    // A sector size of 0 from the library falls back to 512.
    return image_->sector_size ? image_->sector_size : 512;
}

SourceRead TskImageSource::Read(void* dest, std::uint64_t count, std::int64_t offset) {
    SourceRead r;
    if (offset < 0) {
        r.error = EINVAL;
        return r;
    }
    // At or past the end: no bytes and no error, which callers see as the end of the source.
    if (offset >= image_->size) return r;
    // Clipped to what remains: size 1000, offset 900 and count 500 read 100 bytes.
    count = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(image_->size - offset));
    // The library serialises reads through its own cache lock, so threads may share it.
    auto* out = static_cast<char*>(dest);
    while (r.bytes < count) {
        const std::uint64_t want = std::min(count - r.bytes, kMaxRead);
        // Each pass reads at the offset plus the bytes already delivered; 100 MiB comes as 64 MiB,
        // then 36 MiB.
        const ssize_t n = tsk_img_read(image_, offset + static_cast<std::int64_t>(r.bytes), out + r.bytes,
                                       static_cast<std::size_t>(want));
        // The bytes already delivered stay counted alongside EIO.
        if (n < 0) {
            tsk_error_reset();
            r.error = EIO;
            break;
        }
        // A zero read ends the loop with a short count and no error.
        if (n == 0) break;
        r.bytes += static_cast<std::uint64_t>(n);
    }
    return r;
}

std::optional<std::vector<PartitionEntry>> TskImageSource::Partitions() const {
    TSK_VS_INFO* vs = tsk_vs_open(image_, 0, TSK_VS_TYPE_DETECT);
    if (!vs) {
        tsk_error_reset();
        return std::nullopt;
    }
    std::vector<PartitionEntry> parts;
    // Partition starts and lengths are in blocks; a block size of 0 falls back to 512.
    const std::int64_t block = vs->block_size ? vs->block_size : 512;
    // As many entries as the partition-table probe of raw images lists.
    for (TSK_PNUM_T i = 0; i < vs->part_count && parts.size() < 256; ++i) {
        const TSK_VS_PART_INFO* p = tsk_vs_part_get(vs, i);
        if (!p) continue;
        const bool volume = (p->flags & TSK_VS_PART_FLAG_ALLOC) != 0;
        // The library lists an extended partition's container as a table entry (META).
        const bool container = (p->flags & TSK_VS_PART_FLAG_META) != 0 && p->table_num >= 0 &&
                               p->slot_num >= 0 && p->desc &&
                               std::string(p->desc).find("Extended") != std::string::npos;
        if (!volume && !container) continue;
        const auto start = CheckedMul<std::int64_t>(static_cast<std::int64_t>(p->start), block);
        const auto length = CheckedMul<std::int64_t>(static_cast<std::int64_t>(p->len), block);
        // Entries whose byte start or length overflow, whose length is not positive or whose start
        // lies past the image are skipped: start 2048 with 512-byte blocks becomes byte 1048576.
        if (!start || !length || *length <= 0 || *start >= image_->size) continue;
        PartitionEntry e;
        e.Start = *start;
        e.Length = *length;
        // Numbered 1, 2, ... over the kept entries only, so skipped slots leave no gaps.
        e.Number = static_cast<int>(parts.size()) + 1;
        e.Container = container;
        e.TypeByte = 1;
        parts.push_back(e);
    }
    // Closed before the empty check so both return paths release it.
    tsk_vs_close(vs);
    // A table with no usable entry reads the same as no table.
    if (parts.empty()) return std::nullopt;
    return parts;
}

} // namespace dorvane
