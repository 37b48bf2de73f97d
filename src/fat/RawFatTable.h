#pragma once
// The FAT32 table as the cluster scan sees it: the geometry the volume probe found, read
// through the raw reader (its table caches). Without a FAT32 boot sector there is no
// table, and clusters are taken in sequence.

#include <cstdint>
#include <optional>

namespace dorvane {

class ScanContext;
struct DriveInfo;

// Links at or above this end a chain (bad and end-of-chain values).
inline constexpr std::uint32_t kFat32EndValue = 0x0FFFFFF0;

// The table entry of cluster after copy arbitration: with freeWins, copies that differ
// where one is free give free. cluster + 1 when no FAT32 table was found; none when no
// copy could be read (a caller never takes that for a free entry).
std::optional<std::uint32_t> RawNextCluster(ScanContext& ctx, std::uint32_t cluster, bool freeWins);

// A size larger than the probed volume (its clusters times the cluster size): no file's.
bool RawSizeIsDamage(const DriveInfo& drive, std::int64_t size);

// 0..100: the share of the clusters a deleted file of size bytes needs, in sequence from
// first, whose entries are free. An end-of-chain value is the last cluster of a live file
// (a one-cluster file most often), so it does not count either; nor do clusters outside
// the volume or the device (a cut image), or whose entry cannot be read.
// kConditionUnknown without a cluster size; 0 for a size the volume cannot hold.
int RawCondition(ScanContext& ctx, std::uint32_t first, std::int64_t size);

// 0..100: the share of the clusters a live file of size bytes needs, along its chain
// from first, that the source holds (a chain that breaks off or leaves the volume, or a
// cut image, leaves the rest unread). kConditionUnknown without a cluster size; 0 for a
// size the volume cannot hold.
int RawLiveCondition(ScanContext& ctx, std::uint32_t first, std::int64_t size);

// Preloads both table copies into the raw reader's caches (up to 16 MiB each); a copy
// that cannot be read whole is read entry by entry later.
void LoadRawFatTables(ScanContext& ctx);

} // namespace dorvane
