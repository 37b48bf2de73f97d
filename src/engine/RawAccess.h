#pragma once
// Opening and closing the program's raw reader for the drive of a scan context.

#include "engine/ScanContext.h"

namespace dorvane {

// Opens ctx.raw on the drive's whole device (RawDevicePath) with empty caches, and fixes
// the FAT table lookups on the second copy. False, with errno in error when asked, when
// the context has no raw reader or the device does not open.
[[nodiscard]] bool RawOpen(ScanContext& ctx, int* error = nullptr);
void RawClose(ScanContext& ctx);

// The raw reader for the length of one analysis or one file's read: opened here unless it
// is open already (a reader the caller opened on another device), closed at the end only
// when opened here.
class RawUse {
  public:
    explicit RawUse(ScanContext& ctx);
    ~RawUse();
    RawUse(const RawUse&) = delete;
    RawUse& operator=(const RawUse&) = delete;
    // The context has a reader and it is open.
    bool Ok() const { return ok_; }

  private:
    ScanContext& ctx_;
    bool opened_ = false;
    bool ok_ = false;
};

} // namespace dorvane
