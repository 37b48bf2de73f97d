/*
 * Holds the shared scan state and builds what each analyser run needs. EnumerateDrives refreshes
 * the drive list and prunes catalogue drives that left it. DriveOf resolves an index to the
 * catalogue's own copy of a drive, taking one from the list on first use. MakeContext opens that
 * drive's source and checks it is still the same device. It then packs the source, the session's
 * readers, code page and UTC offset into a ScanContext, with settings taken either from the
 * session or from a WorkInputs copy.
 */
#include "app/Session.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "app/Analysers.h"
#include "base/MessageIds.h"
#include "engine/FileTimes.h"
#include "volume/DriveIdentity.h"
#include "volume/DriveSource.h"

namespace dorvane {

std::string Session::DriveName(const DriveInfo& d) {
    std::string where = d.DeviceName;
    if (d.DeviceOffset != 0) where += fmt::format(" @ {}", d.DeviceOffset);
    if (d.Letter == '?') return where;
    return fmt::format("{}:\\ ({})", static_cast<char>(std::toupper(static_cast<unsigned char>(d.Letter))),
                       where);
}

Session::Session() : utcOffset(CurrentUtcOffset()) {
    driveSources.Unassigned = texts.Msg(msg::CaptionUnassigned);
    driveSources.Unmounted = texts.Msg(msg::CaptionUnmounted);
    driveSources.Unallocated = texts.Msg(msg::CaptionUnallocated);
    RegisterVolumeQueries(driveSources);
    recognise = DefaultHeaderCheck();
    readers = DefaultReaders();
}

void Session::Log(const std::string& text, LogKind kind, bool box) {
    // quiet drops every line, errors included.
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
    // Falls back to 0 when the new list is too short for the old index.
    if (currentDrive >= static_cast<int>(drives.size())) currentDrive = 0;
    // Found files keep their own drives; those the list no longer holds are gone.
    catalogue.RemoveDrive(drives);
    return r.Errors;
}

DriveInfo* Session::CurrentDrive() {
    if (currentDrive < 0 || currentDrive >= static_cast<int>(drives.size())) return nullptr;
    return &drives[static_cast<std::size_t>(currentDrive)];
}

std::shared_ptr<CatalogueDrive> Session::DriveOf(std::size_t drive) {
    // DriveIndex is a byte, and its last value means "gone".
    if (drive >= Catalogue::kDriveGone) return nullptr;
    // A drive the catalogue already holds wins over the list, so a scan keeps the copy taken at
    // its start; otherwise the list's entry is copied in.
    if (auto known = catalogue.Drive(drive)) return known;
    if (drive >= drives.size()) return nullptr;
    return catalogue.TakeDrive(drive, drives[drive]);
}

ScanContext Session::MakeContext(std::size_t drive, ScanView& reporter) {
    // Reads the session's live settings, queued folders and recognise, where RunAnalyser passes a
    // WorkInputs copy instead.
    ScanContext ctx = MakeContext(drive, reporter, settings, stopRequest);
    ctx.queuedFolders = queuedFolders;
    ctx.recognise = recognise;
    return ctx;
}

ScanContext Session::MakeContext(std::size_t drive, ScanView& reporter, const WorkInputs& inputs,
                                 const std::atomic<bool>& stop) {
    ScanContext ctx = MakeContext(drive, reporter, inputs.settings, stop);
    ctx.queuedFolders = inputs.queuedFolders;
    ctx.recognise = inputs.recognise;
    return ctx;
}

ScanContext Session::MakeContext(std::size_t drive, ScanView& reporter, const TProgramSettings& current,
                                 const std::atomic<bool>& stop) {
    std::shared_ptr<CatalogueDrive> known = DriveOf(drive);
    if (!known) {
        // An index no list or scan gave out: a drive of no bytes, gone from the start.
        known = std::make_shared<CatalogueDrive>(DriveInfo{});
        known->gone = true;
    }
    DriveInfo& d = known->drive;
    std::shared_ptr<ByteSource> source;
    // A drive already marked gone is never opened.
    if (!known->gone) source = OpenDriveSource(d, reporter, texts);
    if (source) {
        // The first successful open records the identity; a later open that identifies differently
        // marks the drive gone, so a swapped device is not scanned as the old one.
        const DriveIdentity found = IdentifySource(*source, d.DeviceName);
        if (!known->identity.Known())
            known->identity = found;
        else if (!(found == known->identity))
            known->gone = true;
    }
    // A gone drive still gets a context, with no source and an error line, so callers need no
    // special case.
    if (known->gone) {
        source.reset();
        reporter.LogLine(Msg(msg::DriveNoLongerThere, DriveName(d)), LogKind::Error, false);
    }
    ScanContext ctx(reporter, stop, texts, current, catalogue, d,
                    static_cast<std::uint8_t>(std::min<std::size_t>(drive, Catalogue::kDriveGone)),
                    std::move(source));
    ctx.catalogueDrive = std::move(known);
    ctx.utcOffset = utcOffset;
    // These are pointers into the session, so the context must not outlive it.
    ctx.oemCodePage = &oemCodePage;
    ctx.fatSecondCopyOnly = &fatSecondCopyOnly;
    ctx.raw = &rawReader;
    ctx.readers = &readers;
    return ctx;
}

} // namespace dorvane
