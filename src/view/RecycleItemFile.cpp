#include "view/RecycleItemFile.h"

#include "base/ByteReader.h"
#include "base/Utf16.h"

namespace dorvane {

namespace {

constexpr std::uint64_t kVersionAt = 0;
constexpr std::uint64_t kSizeAt = 8;
constexpr std::uint64_t kDeletedAt = 16;
constexpr std::uint64_t kFixedPathAt = 24;
constexpr std::uint64_t kFixedPathUnits = 260;
constexpr std::uint64_t kCountAt = 24;
constexpr std::uint64_t kCountedPathAt = 28;
constexpr std::uint64_t kMaxPathUnits = 32768;

// The path of units code units at offset, up to its terminating NUL; false without one.
bool PathUpToNul(const ByteReader& r, std::uint64_t offset, std::uint64_t units, std::string& out) {
    if (!r.has(offset, units * 2)) return false;
    std::uint64_t n = 0;
    while (n < units && r.u16(offset + 2 * n) != 0)
        ++n;
    if (n == 0 || n == units) return false;
    AppendUtf16Le(r.sub(offset, n * 2), out);
    return true;
}

} // namespace

std::optional<RecycleItem> ReadRecycleItemFile(std::span<const std::uint8_t> file) {
    const ByteReader r(file);
    if (!r.has(0, kFixedPathAt)) return std::nullopt;
    RecycleItem item;
    item.Version = r.u64(kVersionAt);
    item.Size = static_cast<std::int64_t>(r.u64(kSizeAt));
    item.Deleted = r.u64(kDeletedAt);
    bool ok = false;
    if (item.Version == 1) {
        ok = PathUpToNul(r, kFixedPathAt, kFixedPathUnits, item.Path);
    } else if (item.Version == 2 && r.has(kCountAt, 4)) {
        // The count includes the terminating NUL.
        const std::uint64_t units = r.u32(kCountAt);
        ok = units <= kMaxPathUnits && PathUpToNul(r, kCountedPathAt, units, item.Path);
    }
    if (!ok) return std::nullopt;
    return item;
}

} // namespace dorvane
