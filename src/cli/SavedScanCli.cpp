/*
 * Opens a saved scan into the session in place of scanning, and writes a finished scan out to a
 * file. Before any files are read, the saved sources are checked against the sources at hand. Both
 * functions print problems through PrintError and return an exit code for the caller.
 */
#include "cli/SavedScanCli.h"

#include <cstdio>

#include <fmt/format.h>

#include "app/Session.h"
#include "base/Utf8.h"
#include "cli/CliScan.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/NameMatch.h"
#include "saved/SavedScan.h"
#include "saved/SourceCheck.h"

namespace dorvane::cli {

int OpenSavedScan(Session& session, const ScanOptions& o, bool readsFiles,
                  const std::vector<std::string>& names) {
    // A saved scan replaces scanning, so targets given along with it are a usage error.
    if (!o.targets.empty()) {
        PrintError("--open reads a saved scan: name no targets with it");
        return kBadUsage;
    }
    NameTest test;
    // With no names, the test stays default-built and is passed to LoadScan as it is.
    if (!names.empty()) test = NameMatcher(names);
    const LoadResult r = LoadScan(session, o.open, test);
    if (!r.Ok) {
        PrintError(PrintableUtf8(r.Error));
        return kBadUsage;
    }
    // Skipped entries warn but do not fail the load; only the count and the first reason are
    // printed.
    if (r.Skipped > 0)
        PrintError(PrintableUtf8(
            fmt::format("{}: {} entries skipped, e.g. {}", o.open, r.Skipped, r.FirstSkipReason)));
    if (!o.quiet) {
        std::string head =
            fmt::format("{}: {} scan of {} saved {} by version {}", o.open, r.Info.Mode,
                        r.Info.Sources.size() == 1 ? r.Info.Sources[0].Path
                                                   : fmt::format("{} sources", r.Info.Sources.size()),
                        r.Info.SavedAt, r.Info.ProgramVersion);
        if (r.Info.Interrupted) head += " (interrupted: what was found before it stopped)";
        std::fprintf(stderr, "%s\n", PrintableUtf8(head).c_str());
    }
    // Listing reads no file data, so the source check runs only for recover and preview. There
    // --source has a use; here it only draws a warning.
    if (!readsFiles) {
        if (!o.sources.empty()) PrintError("--source is for reading files: recover or preview");
        return kOk;
    }
    const SourceCheckResult check =
        CheckSources(r.Info.Sources, o.sources, session.drives, session.catalogue);
    if (!check.Ok) {
        for (const std::string& p : check.Problems)
            PrintError(PrintableUtf8(p));
        PrintError("refused: nothing is read from a source that is not the one scanned "
                   "(a moved image: name its new path with --source PATH)");
        // Every problem is printed first, then the whole run is refused with kUnreadable.
        return kUnreadable;
    }
    return kOk;
}

int SaveScanFile(const Session& session, const std::string& path, bool interrupted) {
    const SaveResult r = SaveScan(session, path, interrupted);
    if (!r.Ok) {
        PrintError(PrintableUtf8("--save: " + r.Error));
        // A failed save returns kUnreadable, the same code as an input that cannot be read.
        return kUnreadable;
    }
    return kOk;
}

} // namespace dorvane::cli
