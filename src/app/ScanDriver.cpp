/*
 * Runs one scan from the window's thread. StartOrStopScan resets the progress, sort, selection and
 * stop flag, then calls ScanAllDrives, which refreshes the drive list and copies each checked
 * drive into the catalogue. For each drive, ScanOneDrive picks an analyser from the settings and
 * the file system and runs it through RunAnalyser on a TScanThread worker, while this thread
 * serves the worker's reports. A call made while scanning_ is set only raises the session's
 * stopRequest, which the drive loop and the worker both read. Results reach the window through
 * ScanWindow calls: a node per drive, a folder tree, and a success or no-drives outcome.
 */
#include "app/ScanDriver.h"

#include <cctype>
#include <exception>

#include "app/Session.h"
#include "base/CrashHandler.h"
#include "base/MessageIds.h"
#include "clusterscan/ClusterScan.h"

namespace dorvane {

namespace {

// Identity of a checked drive kept across a re-enumeration; letter, device name and extent offset
// must all match for the check to carry over.
struct Remembered {
    char letter;
    std::string device;
    std::int64_t offset;
};

// toupper needs a value representable as unsigned char, so the cast keeps negative chars from
// reaching it.
char UpperLetter(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// What a crash report says the scan was doing: the mode and the file system, no names.
std::string ActivityText(AnalyserChoice choice, const DriveInfo& d) {
    // Indexed by the AnalyserChoice value, so the order must follow the enum; a value past the
    // table prints "?".
    static constexpr const char* kModes[] = {"SmartScan",    "RawScan",    "Fat32DeepScan",
                                             "NtfsDeepScan", "FatDefault", "NtfsDefault"};
    // FsType 1 to 3 index these names directly, and any other value reads as unknown; for example
    // RawScan on FsType 2 gives "scan RawScan FAT32".
    static constexpr const char* kFs[] = {"unknown", "FAT12/16", "FAT32", "NTFS"};
    const auto mode = static_cast<std::size_t>(choice);
    const auto fs = d.FsType >= 1 && d.FsType <= 3 ? static_cast<std::size_t>(d.FsType) : 0;
    return std::string("scan ") + (mode < std::size(kModes) ? kModes[mode] : "?") + " " + kFs[fs];
}

} // namespace

ScanDriver::ScanDriver(Session& session, ScanWindow& window, AnalyserSet analysers)
    : session_(session), window_(window), analysers_(std::move(analysers)) {}

void ScanDriver::StartOrStopScan() {
    // Re-entry while a scan runs only asks the running one to stop; the running call sees the flag
    // at its next check.
    if (scanning_) {
        session_.stopRequest = true;
        return;
    }
    scanning_ = true;
    session_.View().SetProgress(0);
    // The sort is reset so that the ending step sorts only if sortColumn is set to 0 or more while
    // the scan runs.
    sortColumn = -1;
    sortDirection = 0;
    session_.catalogue.SetSelectedBytes(0);
    // Cleared before ScanAllDrives, or a stop left over from the last scan would end this one
    // before its first drive.
    session_.stopRequest = false;
    window_.EnterBusy();

    // The window's boundary for the scan: a failure is logged with its text, and the scan
    // ends as any other.
    bool scanned = false;
    try {
        scanned = ScanAllDrives();
    } catch (const std::exception& e) {
        session_.Log(session_.Msg(msg::ErrorWithText, e.what()), LogKind::Error);
    } catch (...) {
        session_.Log(session_.Msg(msg::ErrorWithText, session_.Msg(msg::UnknownException)), LogKind::Error);
    }

    session_.Log(session_.Msg(msg::BuildingList));
    if (sortColumn >= 0) session_.catalogue.SortCatalogue(sortColumn, sortDirection);
    session_.Log(session_.Msg(msg::ScanComplete, std::to_string(session_.catalogue.Count())));
    window_.LeaveBusy();
    scanning_ = false;

    // A scan counts only when at least one drive was analysed, and the window's success step also
    // needs at least one record.
    if (scanned) {
        if (session_.catalogue.Count() > 0) window_.ScanSucceeded();
    } else if (!session_.stopRequest) { // a stopped scan had drives; it just did not reach them
        session_.Log(session_.Msg(msg::NoDrivesToScan), LogKind::Error);
    }
    // silentReset suppresses the advice balloon, just as it skips every drive's analysis in
    // ScanAllDrives.
    if (!session_.silentReset) window_.ShowBalloon(session_.Msg(msg::ProductName), AdviceText());
}

bool ScanDriver::ScanAllDrives() {
    // Re-enumerates first, so the checked drives come from the current device list, and empties
    // the old results before any drive is taken.
    RefreshDrives();
    session_.catalogue.ClearCatalogue();
    failedDrives_ = 0;
    // The catalogue takes its copy of every checked drive now: the drive list may be read
    // again (a device went) while the scan runs, and the scan goes on with these.
    std::vector<std::size_t> checked;
    // Indices at or past kDriveGone are never taken, since that value marks a gone drive in a
    // record's index.
    for (std::size_t i = 0; i < session_.drives.size() && i < Catalogue::kDriveGone; ++i)
        if (session_.drives[i].Selected) {
            session_.catalogue.TakeDrive(i, session_.drives[i]);
            checked.push_back(i);
        }
    bool scanned = false;
    for (const std::size_t i : checked) {
        // Read before each drive, so a stop lets the current analyser end and skips the drives
        // after it.
        if (session_.stopRequest) break;
        const std::shared_ptr<CatalogueDrive> drive = session_.catalogue.Drive(i);
        const DriveInfo& d = drive->drive;
        session_.View().SetProgress(0);
        window_.AddDriveNode(i, d);
        // With silentReset each drive still gets its node but is not analysed or counted, so the
        // result stays false.
        if (session_.silentReset) continue;
        // A drive with no analyser or an unreadable source counts in failedDrives_ and leaves
        // scanned unchanged.
        if (!ScanOneDrive(i)) {
            ++failedDrives_;
            continue;
        }
        if ((d.FsType == 1 || d.FsType == 2) && session_.settings.fatOptimization &&
            !session_.settings.deepScan && !session_.settings.smartScan)
            session_.Log(session_.Msg(msg::Optimizing));
        auto& folders = session_.catalogue.FolderTable(i);
        if (!folders.empty()) {
            // stable_sort keeps the scan's order among folders of one parent, and BuildFolderTree
            // relies on the ParentId order.
            std::stable_sort(folders.begin(), folders.end(), [](const FolderInfo& a, const FolderInfo& b) {
                return a.ParentId < b.ParentId;
            });
            window_.BuildFolderTree(i, d, folders);
        }
        scanned = true;
    }
    session_.View().SetProgress(0);
    return scanned;
}

std::string ScanDriver::DriveTitle(const DriveInfo& d) const {
    // '?' marks a drive with no letter, titled by its device name; a letter 'c' gives "C:\".
    if (d.Letter == '?') return d.DeviceName;
    return std::string(1, UpperLetter(d.Letter)) + ":\\";
}

bool ScanDriver::ScanOneDrive(std::size_t drive) {
    const std::shared_ptr<CatalogueDrive> known = session_.catalogue.Drive(drive);
    // Prefers the catalogue's copy taken at scan start and falls back to the live list, where at()
    // throws on an index past its end.
    const DriveInfo& d = known ? known->drive : session_.drives.at(drive);
    const std::string title = DriveTitle(d);
    session_.Log(session_.Msg(msg::ScanDrive, title));
    session_.currentDrive = static_cast<int>(drive);
    const AnalyserChoice choice = ChooseAnalyser(session_.settings, d);
    const Analyser analyser = AnalyserFor(choice);
    if (!analyser) {
        session_.Log(session_.Msg(msg::ScanModeNotAvailable), LogKind::Warning);
        return false;
    }
    // Set only around the analyser run, so a crash report names the mode and file system in play.
    crash::SetActivity(ActivityText(choice, d));
    const int result = RunAnalyser(analyser, drive);
    crash::SetActivity({});
    // A result below 1 means unreadable, including the 0 that RunAnalyser returns when the context
    // has no source.
    if (result < 1) {
        session_.Log(session_.Msg(msg::DriveIoError), LogKind::Error);
        return false;
    }
    // A stopped analyser still returns true, so the folders it found are built.
    if (session_.stopRequest)
        session_.Log(session_.Msg(msg::ProcessInterrupted));
    else
        session_.Log(session_.Msg(d.Letter == '?' ? msg::EndScanDevice : msg::EndScanDrive, title));
    return true;
}

int ScanDriver::RunAnalyser(const Analyser& analyser, std::size_t drive) {
    // Taken here, on the window's thread: the worker reads its own copy.
    const WorkInputs inputs = session_.Inputs();
    // The lambda holds references to analyser and inputs; these outlive the worker because Run
    // joins it before returning.
    TScanThread thread(session_, [this, &analyser, &inputs, drive](ScanView& reporter) {
        ScanContext ctx = session_.MakeContext(drive, reporter, inputs, session_.stopRequest);
        // A context without a source (a gone or unopenable drive) gives 0 without calling the
        // analyser.
        return ctx.source ? analyser(ctx) : 0;
    });
    return thread.Run();
}

AnalyserChoice ScanDriver::ChooseAnalyser(const TProgramSettings& s, const DriveInfo& d) {
    // SmartScan wins over everything else. RawScan and the deep scans need a DriveType other than
    // 0, and the FAT deep scan needs FsType 2; for example, deepScan on FsType 1 gives FatDefault.
    // An unknown file system falls back to RawScan.
    if (s.smartScan) return AnalyserChoice::SmartScan;
    if (s.rawScan && d.DriveType != 0) return AnalyserChoice::RawScan;
    if (d.FsType == 1 || d.FsType == 2)
        return s.deepScan && d.DriveType != 0 && d.FsType == 2 ? AnalyserChoice::Fat32DeepScan
                                                               : AnalyserChoice::FatDefault;
    if (d.FsType == 3)
        return s.deepScan && d.DriveType != 0 ? AnalyserChoice::NtfsDeepScan : AnalyserChoice::NtfsDefault;
    return AnalyserChoice::RawScan;
}

Analyser ScanDriver::AnalyserFor(AnalyserChoice choice) const {
    // The cluster modes share one entry point, and the lambda binds the mode; a missing
    // ClusterScan gives an empty Analyser, which ScanOneDrive reports as unavailable.
    auto cluster = [this](int mode) -> Analyser {
        if (!analysers_.ClusterScan) return {};
        auto fn = analysers_.ClusterScan;
        return [fn, mode](ScanContext& ctx) { return fn(ctx, mode); };
    };
    switch (choice) {
    case AnalyserChoice::SmartScan:
        return analysers_.SmartScan;
    case AnalyserChoice::RawScan:
        return cluster(kRawScan);
    case AnalyserChoice::Fat32DeepScan:
        return cluster(kFat32DeepScan);
    case AnalyserChoice::NtfsDeepScan:
        return cluster(kNtfsDeepScan);
    case AnalyserChoice::FatDefault:
        return analysers_.FatDefault;
    case AnalyserChoice::NtfsDefault:
        return analysers_.NtfsDefault;
    }
    // Reached only for a value outside the enum.
    return {};
}

void ScanDriver::RefreshDrives() {
    // Checked drives are remembered by identity before EnumerateDrives replaces the list, since
    // the indices may shift.
    std::vector<Remembered> checked;
    for (const auto& d : session_.drives)
        if (d.Selected) checked.push_back({d.Letter, d.DeviceName, d.ExtentOffset});
    session_.EnumerateDrives();
    bool found = false;
    for (auto& d : session_.drives) {
        // Every entry that matches a remembered drive is checked again.
        for (const auto& r : checked)
            if (r.letter == d.Letter && r.device == d.DeviceName && r.offset == d.ExtentOffset) {
                d.Selected = 1;
                found = true;
            }
    }
    if (found) return;
    // If no check carries over, every drive of DriveType 2 is checked; failing that, the first
    // drive lettered C is checked.
    for (auto& d : session_.drives)
        if (d.DriveType == 2) {
            d.Selected = 1;
            found = true;
        }
    if (found) return;
    for (auto& d : session_.drives)
        if (UpperLetter(d.Letter) == 'C') {
            d.Selected = 1;
            break;
        }
}

std::string ScanDriver::AdviceText() const {
    const auto& s = session_.settings;
    std::string text = session_.Msg(msg::BalloonNotFound) + "\n";
    // With neither mode on, the advice suggests both modes and the filter. SmartScan alone
    // suggests DeepScan. DeepScan with a nonzero tune suggests tuning and SmartScan. DeepScan at
    // tune 0 suggests SmartScan.
    if (!s.deepScan && !s.smartScan)
        text += session_.Msg(msg::BalloonUseSmartOrDeep) + "\n" + session_.Msg(msg::BalloonCheckFilter);
    else if (!s.deepScan)
        text += session_.Msg(msg::BalloonEnableDeepScan);
    else if (s.deepScanTune != 0)
        text += session_.Msg(msg::BalloonTuneDeepScan) + "\n" + session_.Msg(msg::BalloonTrySmartScan);
    else
        text += session_.Msg(msg::BalloonEnableSmartScan);
    return text;
}

} // namespace dorvane
