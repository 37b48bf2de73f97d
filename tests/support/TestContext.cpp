/*
 * Keeps scan contexts alive across calls in a process-wide deque of at most 32 entries. Each entry
 * is tagged with the session, drive, device name, offset and catalogue drive it was made for. Ctx
 * returns a stored context while all of these match, refreshing values the session may have
 * changed. Otherwise it builds a new one, dropping the oldest entry first.
 */
#include "support/TestContext.h"

#include <deque>
#include <memory>
#include <string>

namespace dorvane::test {

namespace {

struct Entry {
    Session* session;
    const DriveInfo* drive;
    std::string device;
    std::int64_t offset;
    std::unique_ptr<ScanContext> ctx;
};

std::deque<Entry>& Entries() {
    static std::deque<Entry> entries;
    return entries;
}

} // namespace

ScanContext& Ctx(Session& s) {
    const auto index = static_cast<std::size_t>(s.currentDrive);
    const DriveInfo& d = s.drives.at(index);
    for (Entry& e : Entries())
        if (e.session == &s && e.drive == &d && e.device == d.DeviceName && e.offset == d.DeviceOffset &&
            e.ctx->driveIndex == index && e.ctx->catalogueDrive == s.catalogue.Drive(index)) {
            e.ctx->queuedFolders = s.queuedFolders;
            e.ctx->recognise = s.recognise;
            e.ctx->utcOffset = s.utcOffset;
            return *e.ctx;
        }
    if (Entries().size() >= 32) Entries().pop_front();
    auto ctx = std::make_unique<ScanContext>(s.MakeContext(index, s.Reporter()));
    Entries().push_back({&s, &d, d.DeviceName, d.DeviceOffset, std::move(ctx)});
    return *Entries().back().ctx;
}

} // namespace dorvane::test
