#include "cli/CliScan.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <vector>

#include <fmt/format.h>

#include "app/Analysers.h"
#include "app/ScanDriver.h"
#include "app/Session.h"
#include "app/Settings.h"
#include "app/UserDirs.h"
#include "base/MessageIds.h"
#include "cli/CliView.h"
#include "cli/CodePageOption.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/Interrupt.h"
#include "cli/SavedScanCli.h"
#include "cli/Targets.h"
#include "cli/TypeOption.h"
#include "smartscan/TypeMask.h"

namespace dorvane::cli {

namespace {

// What each --mode sets in the one-off settings. wholeDisk: an image also gives its
// unallocated stretches, since carving reads what no partition holds as well.
struct ScanMode {
    const char* name;
    bool deepScan, rawScan, smartScan, wholeDisk;
};
constexpr ScanMode kScanModes[] = {
    {"default", false, false, false, false},
    {"deep", true, false, false, false},
    {"raw", false, true, false, false},
    {"smart", false, false, true, true},
};

const ScanMode* FindMode(const std::string& name) {
    for (const ScanMode& m : kScanModes)
        if (name == m.name) return &m;
    return nullptr;
}

// The SmartScan choices of the options; false, after saying why, for unknown types.
bool ApplySmartOptions(const ScanOptions& o, TProgramSettings& s) {
    std::string error;
    const auto mask = o.types ? ParseTypeMask(*o.types, error) : std::nullopt;
    if (o.types && !mask) {
        PrintError(error);
        return false;
    }
    // Live files are carved only when asked for here, whatever a first start stored.
    s.smartScanExistingFiles = o.existing;
    // A store that never had a choice selects no type: a scan for nothing helps nobody.
    if (mask)
        s.smartTypeMask = static_cast<std::int32_t>(*mask);
    else if ((static_cast<std::uint32_t>(s.smartTypeMask) & kMaskAllTypes) == 0)
        s.smartTypeMask = static_cast<std::int32_t>(kMaskAllTypes);
    return true;
}

// Tells the view the size of each drive as its scan starts.
class CliScanWindow final : public ScanWindow {
  public:
    CliScanWindow(CliView& view, std::atomic<bool>& stop) : view_(view), stop_(stop) {}
    // The scan has just cleared the stop request; a Ctrl-C that came before still counts.
    void EnterBusy() override {
        if (Interrupted()) stop_ = true;
    }
    void AddDriveNode(std::size_t, const DriveInfo& d) override {
        view_.BeginDrive(d.TotalBytes > 0 ? d.TotalBytes : d.ExtentLength);
    }

  private:
    CliView& view_;
    std::atomic<bool>& stop_;
};

// A drive without a FAT or NTFS file system goes to RawScan; when that finds nothing,
// an empty list alone would not say why.
void TellEmptyRawScans(const Session& session) {
    std::vector<bool> found(session.drives.size(), false);
    const Catalogue& cat = session.catalogue;
    for (std::size_t i = 0, n = cat.Count(); i < n; ++i)
        if (cat.At(i).DriveIndex < found.size()) found[cat.At(i).DriveIndex] = true;
    for (std::size_t i = 0; i < session.drives.size(); ++i) {
        const DriveInfo& d = session.drives[i];
        if (!d.Selected || d.FsType != 0 || found[i]) continue;
        const std::string where =
            d.DeviceOffset > 0 ? fmt::format("{} at byte {}", d.DeviceName, d.DeviceOffset) : d.DeviceName;
        PrintError(fmt::format("{}: no FAT or NTFS file system found; RawScan found nothing", where));
    }
}

} // namespace

void AddScanOptions(CLI::App& cmd, ScanOptions& o) {
    cmd.add_option("targets", o.targets,
                   "Image files, device paths or drive letters; PATH:N for entry N of a disk or image as "
                   "'drives' numbers it, PATH@SECTORS or PATH@BYTESb for one volume from that offset");
    std::vector<std::string> modes;
    for (const ScanMode& m : kScanModes)
        modes.emplace_back(m.name);
    cmd.add_option("--mode", o.mode, "default, deep, raw or smart")->check(CLI::IsMember(modes));
    cmd.add_option("--types", o.types,
                   "SmartScan file types: images, office, openoffice, archives, pdf, all or extensions "
                   "(comma-separated), or a mask (default: the stored choice, else all)");
    cmd.add_option("--tune", o.tune, "DeepScan and RawScan tuning, 0 (every sector) to 8 (fastest)")
        ->check(CLI::Range(0, 8));
    cmd.add_flag("--zero", o.zero, "Also list files of size 0");
    cmd.add_flag("--existing", o.existing, "Also list files that are not deleted (cluster scans, SmartScan)");
    cmd.add_flag("--check-headers", o.checkHeaders, "Check picture headers while rating files");
    cmd.add_option("--folder", o.folders,
                   "List only files below this folder, e.g. 'D:\\Photos' (repeatable)")
        ->allow_extra_args(false); // one value each time: what follows is a target
    AddCodePageOption(cmd, o.codepage);
    cmd.add_flag("--quiet,-q", o.quiet, "Print only warnings and errors on stderr (no progress line)");
    cmd.add_flag("--no-progress", o.noProgress, "Show no progress line on the terminal");
    cmd.add_option("--save", o.save, "Keep what was found in this new SQLite file (also after Ctrl-C)");
    cmd.add_option("--open", o.open, "Use a scan saved with --save instead of scanning targets");
    cmd.add_option(
        "--source", o.sources,
        "With --open: the new path of a moved image or device; its contents must match (repeatable)");
}

bool ShowProgress(const ScanOptions& o) {
    return !o.quiet && !o.noProgress;
}

ScanOutcome RunScan(Session& session, const ScanOptions& o, const std::function<int()>& beforeScan,
                    const std::vector<std::string>& names) {
    if (o.open.empty() && o.targets.empty()) {
        PrintError("name what to scan (image files, devices or drive letters), or --open a saved scan");
        return {kBadUsage};
    }
    const SettingsStore store =
        SettingsStore::ForUser(UserEnvironment::FromProcess(), session.Msg(msg::EditionCode));
    const RegFileStatus st = store.LoadSettings(session.settings);
    if (st.Notable()) PrintError(store.File().Describe(st));
    // The scan's own settings come with the saved scan.
    if (!o.open.empty()) {
        if (const int rc = OpenSavedScan(session, o, o.readsFiles, names); rc != kOk) return {rc};
        if (beforeScan)
            if (const int rc = beforeScan(); rc != kOk) return {rc};
        return {kOk, true};
    }

    // A one-off copy: the stored settings stay as they are.
    TProgramSettings& s = session.settings;
    const ScanMode* found = FindMode(o.mode);
    if (!found) return {kBadUsage};
    const ScanMode& mode = *found;
    s.deepScan = mode.deepScan;
    s.rawScan = mode.rawScan;
    s.smartScan = mode.smartScan;
    if (o.types && !mode.smartScan) {
        PrintError("--types chooses the file types of a SmartScan (--mode smart)");
        return {kBadUsage};
    }
    if (mode.smartScan && !ApplySmartOptions(o, s)) return {kBadUsage};
    if (o.tune >= 0) s.deepScanTune = o.tune;
    if (o.zero) s.detectZeroSizedFiles = true;
    if (o.existing) s.detectExistingFiles = true;
    if (o.checkHeaders) s.checkFileHeaders = true;
    for (std::string f : o.folders) {
        for (auto& c : f)
            if (c == '/') c = '\\';
        if (f.empty() || f.back() != '\\') f += '\\';
        session.queuedFolders.push_back(f);
    }

    if (!UseCodePage(session, o.codepage)) return {kBadUsage};
    const int selected = SelectTargets(session, o.targets, mode.wholeDisk);
    if (selected != kOk && selected != kSomeUnreadable) return {selected};
    if (beforeScan)
        if (const int rc = beforeScan(); rc != kOk) return {rc};
    // While the drives were listed: nothing found yet, and that is what is listed.
    if (Interrupted()) return {kInterrupted, true};

    CliView view(!o.quiet, ShowProgress(o));
    session.SetView(&view);
    CliScanWindow window(view, session.stopRequest);
    ScanDriver driver(session, window, DefaultAnalysers());
    driver.StartOrStopScan();
    view.Finish();
    session.SetView(nullptr);
    if (!o.save.empty()) {
        if (const int rc = SaveScanFile(session, o.save, Interrupted()); rc != kOk) return {rc, true};
    }
    if (Interrupted()) return {kInterrupted, true};
    if (!mode.smartScan) TellEmptyRawScans(session);
    // What was found is still listed; the exit code says a target could not be read.
    return {driver.FailedDrives() > 0 || selected == kSomeUnreadable ? kUnreadable : kOk, true};
}

} // namespace dorvane::cli
