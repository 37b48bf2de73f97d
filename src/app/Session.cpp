#include "app/Session.h"

#include "app/Analysers.h"
#include "base/MessageIds.h"
#include "engine/FileTimes.h"
#include "volume/DriveSource.h"

namespace dorvane {

Session::Session() : utcOffset(CurrentUtcOffset()) {
    driveSources.Unassigned = texts.Msg(msg::CaptionUnassigned);
    driveSources.Unmounted = texts.Msg(msg::CaptionUnmounted);
    driveSources.Unallocated = texts.Msg(msg::CaptionUnallocated);
    RegisterVolumeQueries(driveSources);
    recognise = DefaultHeaderCheck();
    readers = DefaultReaders();
}

void Session::Log(const std::string& text, LogKind kind, bool box) {
    if (quiet.load()) return;
    view_->LogLine(text, kind, box);
}

std::vector<std::string> Session::EnumerateDrives() {
    EnumerateResult r = dorvane::EnumerateDrives(driveSources, letters_);
    drives = std::move(r.Drives);
    imageDisks = std::move(r.ImageDisks);
    imageVolumeDrives = std::move(r.ImageVolumeDrives);
    // A FAT label is the boot sector's or root folder's bytes, in the OEM code page.
    for (DriveInfo& d : drives)
        if (d.FsType == 1 || d.FsType == 2) d.Label = oemCodePage.Decode(d.Label);
    if (currentDrive >= static_cast<int>(drives.size())) currentDrive = 0;
    return r.Errors;
}

DriveInfo* Session::CurrentDrive() {
    if (currentDrive < 0 || currentDrive >= static_cast<int>(drives.size())) return nullptr;
    return &drives[static_cast<std::size_t>(currentDrive)];
}

ScanContext Session::MakeContext(std::size_t drive, ScanView& reporter) {
    DriveInfo& d = drives.at(drive);
    ScanContext ctx(reporter, stopRequest, texts, settings, catalogue, d, static_cast<std::uint8_t>(drive),
                    OpenDriveSource(d, reporter, texts));
    ctx.utcOffset = utcOffset;
    ctx.oemCodePage = &oemCodePage;
    ctx.queuedFolders = queuedFolders;
    ctx.fatSecondCopyOnly = &fatSecondCopyOnly;
    ctx.raw = &rawReader;
    ctx.recognise = recognise;
    ctx.readers = &readers;
    return ctx;
}

} // namespace dorvane
