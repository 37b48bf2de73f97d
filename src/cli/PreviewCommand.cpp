/*
 * Adds the preview subcommand, which scans as scan does, picks the found files the list options
 * name, and shows only the first of them through the registered preview methods. The command line
 * only stores a runner. RunPreview does the work later: it sets this command's view on the session
 * for the preview and clears it afterwards. Output is one heading line for the file, then either
 * the outcome message or the lines the header target collected. Exit codes follow what happened: a
 * bad selection, an unrun or interrupted scan, no match, no method, a read error, or the scan's
 * own code once the preview is shown.
 */
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include <fmt/format.h>

#include "app/Analysers.h"
#include "app/Session.h"
#include "base/MessageIds.h"
#include "base/Utf8.h"
#include "cli/CliScan.h"
#include "cli/CliView.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/ListOptions.h"
#include "engine/DataReaders.h"
#include "engine/ScanContext.h"
#include "view/FileTypeTable.h"
#include "view/HeaderPreviewTarget.h"
#include "view/PreviewMethods.h"
#include "view/PreviewRequest.h"

namespace dorvane::cli {

namespace {

// Filled by the parser through the shared pointer the callback keeps. hex asks for a dump whatever
// the file's type.
struct PreviewOptions {
    ScanOptions scan;
    ListOptions list;
    bool hex = false;
};

// The pane's width in pixels; it only decides where a text preview would wrap.
constexpr int kPaneWidth = 400;

int RunPreview(Session& session, const PreviewOptions& o) {
    FileTypeTable table;
    table.LoadFromTexts(session.texts);
    // The selection is made before RunScan, so a bad pattern, size or date ends with kBadUsage
    // without a long scan first.
    const auto selection = MakeListSelection(o.list, table);
    if (!selection) return kBadUsage;
    const ScanOutcome scan = RunScan(session, o.scan, {}, o.list.names);
    // A scan that did not run, or was stopped by Ctrl-C, returns its own code, and nothing is
    // previewed from what it found.
    if (!scan.ran || scan.code == kInterrupted) return scan.code;

    Catalogue& cat = session.catalogue;
    // The first file of those scan lists with the same options.
    const auto rows = SelectFoundFiles(session, table, *selection);
    if (rows.empty()) {
        PrintError("no found file has that name (see the list 'dorvane-cli scan' prints)");
        // A failing scan code wins over kNothingFound, so problems during the scan are not
        // reported as an empty result.
        return scan.code != kOk ? scan.code : kNothingFound;
    }
    const std::size_t matched = rows.size();
    const FileInfo& f = cat.At(rows.front());

    CliView view(!o.scan.quiet, ShowProgress(o.scan));
    session.SetView(&view);
    PreviewMethods methods;
    RegisterStandardMethods(methods);
    TPreview preview(methods, session.texts);
    HeaderPreviewTarget target;
    const DataReaders readers = DefaultReaders();
    // PreviewFile calls this to get the file's bytes. Each call builds a context for the file's
    // own drive index, with the session's reporter.
    const auto read = [&session, &readers](const FileInfo& file, DataSink& sink) {
        ScanContext ctx = session.MakeContext(file.DriveIndex, session.Reporter());
        return readers.Read(ctx, file, sink, false);
    };
    const int result = preview.PreviewFile(f, read, target, kPaneWidth, o.hex);
    view.Finish();
    // The view is a local object, so it is detached before this function returns and the session
    // keeps no pointer to it.
    session.SetView(nullptr);

    std::string head = fmt::format("{}{}, {} bytes, {}", PrintableUtf8(f.FolderText()), PrintableUtf8(f.Name),
                                   f.Size, ConditionText(f.Condition, session.texts));
    // For example, a name that matches 3 found files shows the first one and adds "(the first of 3
    // files that match)".
    if (matched > 1) head += fmt::format(" (the first of {} files that match)", matched);
    std::puts(head.c_str());
    if (result != kPreviewShown) {
        // The message id is the base plus the result code, so each outcome other than shown gets
        // its own text.
        std::puts(session.Msg(msg::PreviewResultBase + result).c_str());
        if (result == kPreviewNoMethod) PrintError("--hex shows any file as a hex dump");
        // Only a read error maps to kUnreadable; no method, or any other outcome, is
        // kNothingFound.
        return result == kPreviewReadError ? kUnreadable : kNothingFound;
    }
    // A text preview shows the file's own bytes; what is not UTF-8 is shown as U+FFFD, and
    // on a terminal control characters as escapes, so the file cannot drive the terminal.
    const bool tty = ::isatty(STDOUT_FILENO) == 1;
    // line is a copy, so replacing tabs below leaves the target's own lines unchanged.
    for (auto line : target.Lines()) {
        if (!tty) {
            std::puts(ValidUtf8(line).c_str());
            continue;
        }
        std::replace(line.begin(), line.end(), '\t', ' ');
        std::puts(PrintableUtf8(line).c_str());
    }
    // Even a shown preview returns the scan's code, so a scan that had problems is not reported as
    // a success.
    return scan.code;
}

} // namespace

void AddPreviewCommand(CLI::App& app, Session& session, Runner& run) {
    // Shared so the options outlive this function: the parser writes into them and the stored
    // runner reads them later.
    auto o = std::make_shared<PreviewOptions>();
    CLI::App* cmd = app.add_subcommand(
        "preview", "Scan, then show one found file: a picture's format, size and photo data, text, or hex");
    AddScanOptions(*cmd, o->scan);
    o->scan.readsFiles = true;
    AddListOptions(*cmd, o->list);
    // The first file that matches is shown.
    cmd->get_option("--name")->required();
    cmd->add_flag("--hex", o->hex, "Show a hex dump of the first 1024 bytes, whatever the file");
    // The callback only stores the work in run, so the scan and preview start after parsing, not
    // inside it.
    cmd->callback([&session, &run, o] { run = [&session, o] { return RunPreview(session, *o); }; });
}

} // namespace dorvane::cli
