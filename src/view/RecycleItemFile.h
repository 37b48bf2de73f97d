#pragma once
// The $I file Windows Vista and later write beside each item of the recycle bin ($R...):
// version (1: Vista and 7, a fixed 260-character path; 2: 8 and later, a counted path),
// the item's size, the deletion time and the item's original full path.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dorvane {

struct RecycleItem {
    std::uint64_t Version = 0;
    std::int64_t Size = 0;
    std::uint64_t Deleted = 0; // FILETIME
    std::string Path;          // UTF-8, "C:\Users\Ann\Pictures\x.jpg"
};

// The largest $I file: a counted path of 32,767 characters and its end.
inline constexpr std::size_t kMaxRecycleItemFileBytes = 28 + 2 * 32768;

// Reads a $I file; nothing when a field runs past the file, the path has no end or is
// empty, or the version is neither 1 nor 2.
std::optional<RecycleItem> ReadRecycleItemFile(std::span<const std::uint8_t> file);

} // namespace dorvane
