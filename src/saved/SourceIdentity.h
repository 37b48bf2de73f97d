#pragma once
// What a scanned device or image was: its path, its size, and a hash of its first 64 KiB
// (boot sectors, partition table) and of a few fixed blocks further in. A saved scan
// records one per source; before found files are read from a saved scan, the source
// must still be what was scanned.

#include <cstdint>
#include <optional>
#include <string>

namespace dorvane {

struct SourceIdentity {
    std::string Path;
    std::int64_t Size = 0;
    std::string Hash; // lower-case hex SHA-256 of the sampled blocks
};

// The identity of path as it is now; nullopt with the reason in error.
std::optional<SourceIdentity> ReadSourceIdentity(const std::string& path, std::string& error);

// Whether path still holds the source saved; false with what differs (or why it could not
// be read) in error, ready to show.
bool SameSource(const SourceIdentity& saved, const std::string& path, std::string& error);

} // namespace dorvane
