/*
 * Adds the scan subcommand, which scans the targets and prints the found files the list options
 * keep. The output is a table, or JSON, CSV or a body file. Parsing only stores a runner;
 * RunScanCommand then checks the selection, runs the scan and prints the rows.
 */
#include <CLI/CLI.hpp>

#include "app/Session.h"
#include "cli/CliScan.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/FoundFilesOutput.h"
#include "cli/ListOptions.h"
#include "view/FileTypeTable.h"

namespace dorvane::cli {

namespace {
struct ScanCommandOptions {
    ScanOptions scan;
    ListOptions list;
    bool json = false;
    bool csv = false;
    bool bodyFile = false;
};

int RunScanCommand(Session& session, const ScanCommandOptions& o) {
    FileTypeTable table;
    table.LoadFromTexts(session.texts);
    // Bad names, sizes or dates are told before a long scan, not after it.
    const auto selection = MakeListSelection(o.list, table);
    if (!selection) return kBadUsage;
    const ScanOutcome scan = RunScan(session, o.scan, {}, o.list.names);
    // Unlike preview, a scan interrupted after it ran still lists what it found; only a scan that
    // did not run stops here.
    if (!scan.ran) return scan.code;
    const auto rows = SelectFoundFiles(session, table, *selection);
    // The three flags exclude one another on the command line, so at most one is set; with none,
    // the table is printed.
    const auto format = o.json       ? OutputFormat::Json
                        : o.csv      ? OutputFormat::Csv
                        : o.bodyFile ? OutputFormat::BodyFile
                                     : OutputFormat::Table;
    const std::size_t n = PrintFoundFiles(session, table, rows, format);
    // The scan's failure code comes before the count, so a partial scan is never reported as kOk,
    // even when it listed files.
    if (scan.code != kOk) return scan.code;
    return n ? kOk : kNothingFound;
}
} // namespace

void AddScanCommand(CLI::App& app, Session& session, Runner& run) {
    auto o = std::make_shared<ScanCommandOptions>();
    CLI::App* cmd = app.add_subcommand("scan", "Scan drives or images and list the files found");
    AddScanOptions(*cmd, o->scan);
    AddListOptions(*cmd, o->list);
    auto* json = cmd->add_flag("--json", o->json, "Print the found files as JSON");
    auto* csv = cmd->add_flag("--csv", o->csv, "Print the found files as CSV")->excludes(json);
    cmd->add_flag("--bodyfile", o->bodyFile,
                  "Print the found files as a body file of The Sleuth Kit, for mactime -b")
        ->excludes(json)
        ->excludes(csv);
    cmd->callback([&session, &run, o] { run = [&session, o] { return RunScanCommand(session, *o); }; });
}

} // namespace dorvane::cli
