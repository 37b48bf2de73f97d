#pragma once
// Scanning from the command line: targets, one-off settings, Ctrl-C, and the found files
// printed as a table, JSON or CSV.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace dorvane {
class Session;
}

namespace dorvane::cli {

struct ScanOptions {
    std::vector<std::string> targets;
    std::string mode = "default";
    std::optional<std::string> types; // SmartScan: groups, extensions or a mask
    int tune = -1;
    bool zero = false;
    bool existing = false;
    bool checkHeaders = false;
    std::vector<std::string> folders;
    bool quiet = false;
    bool noProgress = false;
    int codepage = 437;
    std::string save;                 // --save: keep what was found in this file
    std::string open;                 // --open: a saved scan instead of targets
    std::vector<std::string> sources; // --source: new paths of moved sources of a saved scan
    bool readsFiles = false;          // recover and preview read found files' bytes
};

// Adds the scan options to cmd.
void AddScanOptions(CLI::App& cmd, ScanOptions& o);
// Whether the options leave the progress line on (it shows only on a terminal).
bool ShowProgress(const ScanOptions& o);
struct ScanOutcome {
    int code = 0;     // an exit code
    bool ran = false; // the catalogue holds what the scan found (maybe nothing): list it
};

// Loads the stored settings, applies the options to that copy (nothing is saved), selects
// the targets and runs the scan. beforeScan, when given, runs once the targets are
// selected; an exit code other than kOk from it ends the run there. A target that cannot
// be read is told and the others are scanned (kUnreadable, and ran).
// names: the --name patterns; a saved scan then loads only the files they match.
ScanOutcome RunScan(Session& session, const ScanOptions& o, const std::function<int()>& beforeScan = {},
                    const std::vector<std::string>& names = {});

} // namespace dorvane::cli
