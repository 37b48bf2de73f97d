#pragma once
// The data of a found FAT file (sources 1 and 2): its chain where the table still links
// it, consecutive clusters from its first one where the chain was zeroed.

#include <cstdint>
#include <vector>

#include "base/ReadResult.h"
#include "engine/DataSink.h"
#include "engine/FileInfo.h"

namespace dorvane {

class ScanContext;
class FatFolderSource;

// Writes the first n bytes of cluster to sink through buffer. A cluster that cannot be read
// gives zeros, never the bytes of the cluster before it, and sets readFailed. False when the
// sink took no more. A cluster read whole is placed at deviceBase + its offset in the volume.
[[nodiscard]] bool WriteCluster(FatFolderSource& volume, std::uint64_t cluster, std::uint32_t n,
                                std::vector<std::uint8_t>& buffer, DataSink& sink, bool& readFailed,
                                std::int64_t deviceBase);

// kReadOk all bytes written; kReadStopped before the end; kReadWriteFailed the sink took
// no more; kReadVolumeError some cluster could not be read (its bytes are zeros, the copy
// went on); kReadDiskOpen the volume could not be opened; kReadRecordBroken the size is
// larger than the data area (nothing written).
ReadResult CopyFatFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink);

// The reader of sources 1 and 2 for recovery (recovery set) and preview.
ReadResult ReadFatFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery);

} // namespace dorvane
