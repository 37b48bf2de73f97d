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
// without. Result codes: 0 every byte written; 1 stopped; 3 the sink took no more;
// 6 some byte could not be read (unreadable clusters are written as zeros and the copy
// goes on; past the volume it ends); 8 the device did not open.
ReadResult CopyRawFatFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery);

} // namespace dorvane
