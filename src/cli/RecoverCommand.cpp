#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

#include <fmt/format.h>

#include "app/Analysers.h"
#include "app/Recovery.h"
#include "app/SameDisk.h"
#include "app/Session.h"
#include "app/SourceGuard.h"
#include "cli/CliScan.h"
#include "cli/CliView.h"
#include "cli/Commands.h"
#include "cli/DfxmlReport.h"
#include "cli/ExitCodes.h"
#include "cli/Interrupt.h"
#include "cli/ListOptions.h"
#include "cli/OutputChecks.h"
#include "view/FileTypeTable.h"

namespace dorvane::cli {

namespace {

struct RecoverOptions {
    ScanOptions scan;
    std::string out;
    ListOptions list;
    bool all = false;
    bool noFolders = false;
    bool noTimes = false;
    bool yes = false;
    std::string report;
};

// Questions go to the terminal when there is one; otherwise --yes answers them.
class CliPrompts final : public RecoveryPrompts {
  public:
    CliPrompts(bool yes, std::atomic<bool>& stop) : yes_(yes), stop_(stop) {}
    bool AskYesNo(const std::string& text, const std::string& caption, PromptIcon) override {
        std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
        if (yes_) return true;
        if (!::isatty(STDIN_FILENO)) {
            PrintError("not confirmed (no terminal to ask; pass --yes to go on)");
            return false;
        }
        std::fputs("[y/N] ", stderr);
        char line[16] = {};
        if (!std::fgets(line, sizeof line, stdin)) return false;
        return line[0] == 'y' || line[0] == 'Y';
    }
    void Warn(const std::string& text, const std::string& caption) override {
        PrintError(caption.empty() ? text : caption + ": " + text);
    }
    // The run has just cleared the stop request; a Ctrl-C that came before still counts.
    void ShowProgressPanel(bool shown) override {
        if (shown && Interrupted()) stop_ = true;
    }

  private:
    bool yes_;
    std::atomic<bool>& stop_;
};

int RunRecover(Session& session, const RecoverOptions& o) {
    if (!o.all && o.list.names.empty()) {
        PrintError("say which files: --all or --name NAME (a pattern such as '*.jpg', or a part of a name)");
        return kBadUsage;
    }
    FileTypeTable table;
    table.LoadFromTexts(session.texts);
    // Bad names, sizes or dates are told before a long scan, not after it.
    const auto selection = MakeListSelection(o.list, table);
    if (!selection) return kBadUsage;
    // Absolute, so the log and the report name the files exactly wherever they are read.
    std::error_code ec;
    const std::string out = std::filesystem::absolute(o.out, ec).string();
    OutputStream reportFile;
    // Told once the targets are known and before the long part: a target folder or a
    // report that cannot be written, or that would be written into a source.
    const auto checkOutputs = [&]() {
        const SourceGuard guard = SourceGuard::ForDrives(session.drives);
        if (!CheckTargetFolder(out, guard)) return kBadUsage;
        if (!o.report.empty() && !(reportFile = CreateReportFile(o.report, guard))) return kBadUsage;
        return kOk;
    };
    DfxmlReport report;
    // Written on every way out from here (a Ctrl-C, a failed scan), never left empty.
    const auto finishReport = [&]() {
        std::string error;
        if (!reportFile || report.Write(reportFile.get(), session, error)) return true;
        PrintError(fmt::format("--report: {}: {}", o.report, error));
        return false;
    };
    const ScanOutcome scan = RunScan(session, o.scan, checkOutputs, o.list.names);
    if (!scan.ran || scan.code == kInterrupted) {
        finishReport();
        return scan.code;
    }

    Catalogue& cat = session.catalogue;
    std::int64_t total = 0;
    // The files scan lists with the same options.
    for (auto pos : SelectFoundFiles(session, table, *selection)) {
        FileInfo& f = cat.At(pos);
        f.Selected = 1;
        total += f.Size;
    }
    cat.SetSelectedBytes(total);

    session.settings.targetFolder = out;
    session.settings.keepFolderStructure = !o.noFolders;
    session.settings.restoreTimestamps = !o.noTimes;

    CliView view(!o.scan.quiet, ShowProgress(o.scan));
    session.SetView(&view);
    CliPrompts prompts(o.yes, session.stopRequest);
    const SystemDiskLayout layout;
    const DataReaders readers = DefaultReaders();
    RecoveryOptions options{session.utcOffset};
    if (reportFile)
        options.onRecovered = [&report, &session](const RecoveredFile& r) {
            report.Add(session.catalogue.At(r.position), r, session.utcOffset);
        };
    const std::optional<RecoveryCounters> counters =
        StartRecovery(session, readers, prompts, layout, options);
    view.Finish();
    session.SetView(nullptr);
    const bool reportFailed = !finishReport();
    if (!counters) return kBadUsage;
    const std::int64_t failed = counters->Failed;
    std::string summary = fmt::format("{} written, {} failed", counters->Written, failed);
    if (counters->RawStreams > 0)
        summary += fmt::format(", {} saved as raw EFS streams", counters->RawStreams);
    if (const std::int64_t left = counters->Checked - counters->Written - failed - counters->RawStreams;
        left > 0)
        summary += fmt::format(", {} not reached", left);
    // The bytes that reached the files kept, of those chosen.
    std::printf("%s; %s of %s bytes written\n", summary.c_str(),
                std::to_string(counters->BytesWritten).c_str(), std::to_string(counters->TotalBytes).c_str());
    if (Interrupted()) return kInterrupted;
    if (counters->Checked == 0) return scan.code != kOk ? scan.code : kNothingFound;
    return failed > 0 || reportFailed || scan.code != kOk ? kUnreadable : kOk;
}

} // namespace

void AddRecoverCommand(CLI::App& app, Session& session, Runner& run) {
    auto o = std::make_shared<RecoverOptions>();
    CLI::App* cmd = app.add_subcommand("recover", "Scan, then recover the chosen files into a folder");
    AddScanOptions(*cmd, o->scan);
    o->scan.readsFiles = true;
    cmd->add_option("--out,-o", o->out, "Target folder (ideally on another disk)")->required();
    cmd->add_flag("--all", o->all, "Recover every file found (that the other options keep)");
    AddListOptions(*cmd, o->list);
    cmd->add_flag("--no-folders", o->noFolders, "Put every file directly into the target folder");
    cmd->add_flag("--no-times", o->noTimes, "Do not restore the files' modification times");
    cmd->add_flag("--yes,-y", o->yes, "Answer yes to the same-disk warning");
    cmd->add_option("--report", o->report,
                    "Write a DFXML report: each file's name, path, size, SHA-256 of the bytes written and "
                    "outcome");
    cmd->callback([&session, &run, o] { run = [&session, o]() -> int { return RunRecover(session, *o); }; });
}

} // namespace dorvane::cli
