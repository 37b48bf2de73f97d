#pragma once
// --save and --open of scan, recover and preview: a scan kept in a file and opened again.

#include <string>
#include <vector>

namespace dorvane {
class Session;
}

namespace dorvane::cli {

struct ScanOptions;

// Loads o.open into the session (only the files names match, when there are names); with
// readsFiles, checks first that every source is still what was scanned (or given with
// --source). Prints what is wrong; returns an exit code.
int OpenSavedScan(Session& session, const ScanOptions& o, bool readsFiles,
                  const std::vector<std::string>& names);

// Writes what the session found to path; interrupted marks a scan stopped by Ctrl-C.
// Returns an exit code.
int SaveScanFile(const Session& session, const std::string& path, bool interrupted);

} // namespace dorvane::cli
