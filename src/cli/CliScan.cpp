#include "cli/CliScan.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <cmath>
#include <csignal>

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
#include "cli/Targets.h"

namespace dorvane::cli {

void AddScanOptions(CLI::App& cmd, ScanOptions& o) {
    cmd.add_option("targets", o.targets,
                   "Image files, device paths or drive letters; PATH:N for entry N of a disk or image as "
                   "'drives' numbers it, PATH@SECTORS or PATH@BYTESb for one volume from that offset")
        ->required();
    cmd.add_option("--mode", o.mode, "default, deep, raw or smart")
        ->check(CLI::IsMember({"default", "deep", "raw", "smart"}));
    cmd.add_option("--tune", o.tune, "DeepScan tuning, 0 (quality) to 7 (speed)")->check(CLI::Range(0, 7));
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

    if (const int rc = SelectTargets(session, o.targets); rc != kOk) return rc;

    CliView view(!o.quiet);
    session.SetView(&view);
    ScanWindow window;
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
