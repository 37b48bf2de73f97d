#pragma once
// Which clusters of a FAT volume its allocation table still gives to files, for the
// signature scan: a cluster either table copy calls free counts as free, so a copy
// that went stale hides nothing from the scan.

#include "engine/AllocationMap.h"

namespace dorvane {

class ScanContext;

// ctx's drive's map from cluster 2 on; unknown when the boot sector is refused or a
// stop is requested while the table is read.
AllocationMap FatAllocationMap(ScanContext& ctx);

} // namespace dorvane
