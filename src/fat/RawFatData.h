#pragma once
// The data of a found file of kind 4 (a FAT entry the cluster scan listed), read through
// the raw reader with the probed geometry, or with the one of the volume formatted over
// that its entry was found in.

#include "base/ReadResult.h"
#include "engine/DataSink.h"
#include "engine/FileInfo.h"
#include "fat/FatGeometry.h"
#include "volume/DriveInfo.h"

namespace dorvane {

class ScanContext;

// Whether the record is an entry the surface scan found (it knows the sector it lay in),
// not one of the folder walk.
bool FoundOnSurface(const FileInfo& file);
// The numbering the record's clusters are counted in: the one the surface scan found its
// entry's folder in (first data sector in AuxCluster, sectors per cluster in AuxOffset),
// else the probed one.
FatGeometry RecordGeometry(const DriveInfo& drive, const FileInfo& file);

// Follows the table from the first cluster of a record of the folder walk (free links
// and links out of the volume read on in sequence), consecutive clusters for one the
// surface scan found. kReadOk every byte written; kReadStopped; kReadWriteFailed the sink
// took no more; kReadVolumeError some byte could not be read (unreadable clusters are
// written as zeros and the copy goes on; past the volume it ends); kReadDiskOpen the
// device did not open; kReadRecordBroken the size is more than the data area (nothing
// written).
ReadResult CopyRawFatFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery);

} // namespace dorvane
