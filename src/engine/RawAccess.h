#pragma once
// Opening and closing the program's raw reader for the drive of a scan context.

#include "engine/ScanContext.h"

namespace dorvane {

// Opens ctx.raw on the drive's whole device (RawDevicePath) with empty caches, and fixes
// the FAT table lookups on the second copy. False, with errno in error when asked, when
// the context has no raw reader or the device does not open.
bool RawOpen(ScanContext& ctx, int* error = nullptr);
void RawClose(ScanContext& ctx);

} // namespace dorvane
