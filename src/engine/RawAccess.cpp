/*
 * Opens and closes the context's raw reader, with a scoped holder that closes it only when the
 * holder opened it.
 */
#include "engine/RawAccess.h"

#include <cerrno>

namespace dorvane {

bool RawOpen(ScanContext& ctx, int* error) {
    int err = EBADF;
    // EBADF is what error reports when the context has no raw reader at all.
    const bool opened = ctx.raw && ctx.raw->Open(RawDevicePath(ctx.drive), err);
    if (error) *error = opened ? 0 : err;
    if (!opened) return false;
    // Once the raw device is open, FAT lookups are pinned to the second table copy through the
    // shared flag.
    if (ctx.fatSecondCopyOnly) *ctx.fatSecondCopyOnly = true;
    return true;
}

void RawClose(ScanContext& ctx) {
    if (ctx.raw) ctx.raw->Close();
}

RawUse::RawUse(ScanContext& ctx) : ctx_(ctx) {
    if (!ctx.raw) return;
    if (!ctx.raw->IsOpen()) opened_ = RawOpen(ctx);
    ok_ = ctx.raw->IsOpen();
}

RawUse::~RawUse() {
    if (opened_) RawClose(ctx_);
}

} // namespace dorvane
