#pragma once
// The data of a found file of kind 4 (a FAT entry the cluster scan listed), read through
// the raw reader with the probed geometry.

#include "base/ReadResult.h"
#include "engine/DataSink.h"
#include "engine/FileInfo.h"

namespace dorvane {

class ScanContext;

// Follows the table from the record's first cluster for a record with a folder (free
// links and links out of the volume read on in sequence), consecutive clusters for one
// without. kReadOk every byte written; kReadStopped; kReadWriteFailed the sink took no
// more; kReadVolumeError some byte could not be read (unreadable clusters are written as
// zeros and the copy goes on; past the volume it ends); kReadDiskOpen the device did not
// open; kReadRecordBroken the size is more than the volume's data area (nothing written).
ReadResult CopyRawFatFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery);

} // namespace dorvane
