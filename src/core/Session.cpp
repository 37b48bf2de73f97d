/*
 * The constructor reads the UTC offset once and fills driveSources' captions from texts.
 * EnumerateDrives replaces the list and moves currentDrive back to 0 once it falls past the new
 * end.
 */
#include "core/Session.h"

#include "core/FileTimes.h"
#include "core/MessageIds.h"
#include "ntfs/NtfsVolumeQueries.h"

namespace dorvane {

Session::Session() : utcOffset(CurrentUtcOffset()) {
    driveSources.Unassigned = texts.Msg(msg::CaptionUnassigned);
    driveSources.Unmounted = texts.Msg(msg::CaptionUnmounted);
    driveSources.Unallocated = texts.Msg(msg::CaptionUnallocated);
    driveSources.NtfsFreeClusters = NtfsFreeClusters;
}

void Session::Log(const std::string& text, LogKind kind, bool box) {
    if (quiet.load()) return;
    view_->LogLine(text, kind, box);
}

std::vector<std::string> Session::EnumerateDrives() {
    EnumerateResult r = dorvane::EnumerateDrives(driveSources, letters_);
    drives = std::move(r.Drives);
    if (currentDrive >= static_cast<int>(drives.size())) currentDrive = 0;
    return r.Errors;
}

DriveInfo* Session::CurrentDrive() {
    if (currentDrive < 0 || currentDrive >= static_cast<int>(drives.size())) return nullptr;
    return &drives[static_cast<std::size_t>(currentDrive)];
}

FileInfo& Session::AddFoundFile() {
    const DriveInfo* d = CurrentDrive();
    // With no current drive, the record still gets the index as it stands, with '?' as its letter.
    return catalogue.AddFoundFile(static_cast<std::uint8_t>(currentDrive), d ? d->Letter : '?');
}

} // namespace dorvane
