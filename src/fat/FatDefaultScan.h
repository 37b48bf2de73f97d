#pragma once
// The FAT Default scan of the current drive, and the deleted-entry listing that the
// secure erase works from.

#include <cstddef>
#include <vector>

#include "engine/FileInfo.h"
#include "engine/ScanResult.h"

namespace dorvane {

class ScanContext;

// An analyser: kScanRan when the walk ran, kScanFailed when the volume could not be
// opened or its boot sector was refused. Records go to the catalogue; its count before and after the call
// delimit this drive's records.
ScanResult FatDefaultScan(ScanContext& ctx);

// Every deleted entry of the current drive (zero-sized ones too) into eraseList, with
// Location the volume byte offset of the entry read first for it. Returns the count.
std::size_t ListFatDeletedEntries(ScanContext& ctx, std::vector<FileInfo>& eraseList);

} // namespace dorvane
