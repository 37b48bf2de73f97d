#include <CLI/CLI.hpp>

#include "app/Session.h"
#include "cli/CliScan.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/FoundFilesOutput.h"

namespace dorvane::cli {

namespace {
struct ScanCommandOptions {
    ScanOptions scan;
    bool json = false;
    bool csv = false;
};
} // namespace

void AddScanCommand(CLI::App& app, Session& session, Runner& run) {
    auto o = std::make_shared<ScanCommandOptions>();
    CLI::App* cmd = app.add_subcommand("scan", "Scan drives or images and list the files found");
    AddScanOptions(*cmd, o->scan);
    auto* json = cmd->add_flag("--json", o->json, "Print the found files as JSON");
    cmd->add_flag("--csv", o->csv, "Print the found files as CSV")->excludes(json);
    cmd->callback([&session, &run, o] {
        run = [&session, o]() -> int {
            const int rc = RunScan(session, o->scan);
            if (rc != kOk && rc != kInterrupted) return rc;
            const auto format = o->json  ? OutputFormat::Json
                                : o->csv ? OutputFormat::Csv
                                         : OutputFormat::Table;
            const std::size_t n = PrintFoundFiles(session, format);
            if (rc == kInterrupted) return rc;
            return n ? kOk : kNothingFound;
        };
    });
}

} // namespace dorvane::cli
