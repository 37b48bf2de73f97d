#include "cli/CliScan.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <cctype>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>

#include <fmt/format.h>

#include "app/Analysers.h"
#include "app/ScanDriver.h"
#include "app/Session.h"
#include "app/Settings.h"
#include "app/UserDirs.h"
#include "base/MessageIds.h"
#include "cli/CliView.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/Interrupt.h"

namespace dorvane::cli {

namespace {

// "d", "D", "d:", "D:\" name a drive letter.
bool AsLetter(const std::string& t, char& letter) {
    if (t.empty() || t.size() > 3 || !std::isalpha(static_cast<unsigned char>(t[0]))) return false;
    if (t.size() >= 2 && t[1] != ':') return false;
    if (t.size() == 3 && t[2] != '\\' && t[2] != '/') return false;
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
    return true;
}

std::string Canonical(const std::string& p) {
    std::error_code ec;
    auto c = std::filesystem::canonical(p, ec);
    return ec ? p : c.string();
}

// Tells the view the size of each drive as its scan starts.
class CliScanWindow final : public ScanWindow {
  public:
    explicit CliScanWindow(CliView& view) : view_(view) {}
    void AddDriveNode(const DriveInfo& d) override {
        view_.BeginDrive(d.TotalBytes > 0 ? d.TotalBytes : d.ExtentLength);
    }

  private:
    CliView& view_;
};

} // namespace

void AddScanOptions(CLI::App& cmd, ScanOptions& o) {
    cmd.add_option("targets", o.targets, "Image files, device paths or drive letters")->required();
    cmd.add_option("--mode", o.mode, "default, deep, raw or smart")
        ->check(CLI::IsMember({"default", "deep", "raw", "smart"}));
    cmd.add_option("--tune", o.tune, "DeepScan and RawScan tuning, 0 (every sector) to 8 (fastest)")
        ->check(CLI::Range(0, 8));
    cmd.add_flag("--zero", o.zero, "Also list files of size 0");
    cmd.add_flag("--existing", o.existing, "Also list files that are not deleted (cluster scans)");
    cmd.add_flag("--check-headers", o.checkHeaders, "Check picture headers while rating files");
    cmd.add_option("--folder", o.folders,
                   "List only files below this folder, e.g. 'D:\\Photos' (repeatable)");
    cmd.add_flag("--quiet,-q", o.quiet, "Print only warnings and errors on stderr");
}

int RunScan(Session& session, const ScanOptions& o) {
    const SettingsStore store =
        SettingsStore::ForUser(UserEnvironment::FromProcess(), session.Msg(msg::EditionCode));
    const RegFileStatus st = store.LoadSettings(session.settings);
    if (st.Notable()) PrintError(store.File().Describe(st));

    // A one-off copy: the stored settings stay as they are.
    TProgramSettings& s = session.settings;
    s.ds = o.mode == "deep";
    s.rs = o.mode == "raw";
    s.sms = o.mode == "smart";
    if (o.tune >= 0) s.tune = o.tune;
    if (o.zero) s.zf = true;
    if (o.existing) s.dtex = true;
    if (o.checkHeaders) s.cft = true;
    for (std::string f : o.folders) {
        for (auto& c : f)
            if (c == '/') c = '\\';
        if (f.empty() || f.back() != '\\') f += '\\';
        session.queuedFolders.push_back(f);
    }

    // Images become drives of their own; devices and letters come from the machine's list.
    std::vector<std::string> devices;
    std::vector<char> letters;
    bool wantDevices = false;
    for (const auto& t : o.targets) {
        char letter = 0;
        struct stat sb {};
        if (::stat(t.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) {
            session.driveSources.Images.push_back(std::filesystem::absolute(t).lexically_normal().string());
        } else if (::stat(t.c_str(), &sb) == 0 && S_ISBLK(sb.st_mode)) {
            devices.push_back(Canonical(t));
            wantDevices = true;
        } else if (AsLetter(t, letter)) {
            letters.push_back(letter);
            wantDevices = true;
        } else {
            PrintError(fmt::format("\"{}\" is neither an image file, a block device nor a drive letter", t));
            return kUnreadable;
        }
    }
    session.driveSources.Devices = wantDevices;
    for (const auto& e : session.EnumerateDrives()) {
        PrintError(e);
        return kUnreadable;
    }
    bool any = false;
    for (auto& d : session.drives) {
        bool pick = false;
        for (const auto& img : session.driveSources.Images)
            if (d.DeviceName == img && !d.Unallocated()) pick = true;
        for (const auto& dev : devices)
            if (Canonical(d.DeviceName) == dev && (!d.Unallocated() || d.PhysicalPath == dev)) pick = true;
        for (char l : letters)
            if (d.Letter == l) pick = true;
        d.Selected = pick ? 1 : 0;
        any = any || pick;
    }
    if (!any) {
        PrintError("no drive matches the given targets (see 'dorvane-cli drives')");
        return kUnreadable;
    }

    CliView view(!o.quiet);
    session.SetView(&view);
    CliScanWindow window(view);
    ScanDriver driver(session, window, DefaultAnalysers());
    {
        const InterruptGuard interrupt(session.stopRequest);
        driver.StartOrStopScan();
    }
    view.Finish();
    session.SetView(nullptr);
    if (session.stopRequest) return kInterrupted;
    // What was found is still listed; the exit code says a drive could not be read.
    return driver.FailedDrives() > 0 ? kUnreadable : kOk;
}

std::string FormatDate(double dt) {
    if (dt == 0 || !std::isfinite(dt)) return {};
    const double days = std::floor(dt);
    long long secs = std::llround((dt - days) * 86400.0);
    long long z = static_cast<long long>(days) - 25569 + 719468; // days since 0000-03-01
    if (secs >= 86400) {
        secs -= 86400;
        ++z;
    }
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, m, d, secs / 3600, secs / 60 % 60,
                       secs % 60);
}

} // namespace dorvane::cli
