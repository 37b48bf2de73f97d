#pragma once
// A scan kept in an SQLite file: the catalogue (records, folder tables), the drives with
// the identity of each source they were read from, the scan's settings, the program's
// version and the time. Loading it back gives the same catalogue, without reading a disk.
// The file is input like a disk: whatever it holds, loading gives a clear error or skips
// the bad record.

#include <cstdint>
#include <string>
#include <vector>

#include "saved/SourceIdentity.h"

namespace dorvane {

class Session;

inline constexpr int kSavedScanSchema = 1;

struct SavedScanInfo {
    int Schema = kSavedScanSchema;
    std::string ProgramVersion;
    std::string SavedAt; // UTC, "2026-12-13T18:30:00Z"
    bool Interrupted = false;
    std::string Mode; // default, deep, raw or smart
    std::vector<SourceIdentity> Sources;
};

struct SaveResult {
    bool Ok = false;
    std::string Error;
};

// Writes the session's drives and catalogue to path, which must not exist yet (nothing
// existing is replaced). Reads each source's identity blocks.
SaveResult SaveScan(const Session& session, const std::string& path, bool interrupted);

struct LoadResult {
    bool Ok = false;
    std::string Error;           // why nothing was loaded
    std::size_t Loaded = 0;      // records
    std::size_t Skipped = 0;     // records or folders that made no sense
    std::string FirstSkipReason; // one example, for the user
    SavedScanInfo Info;
};

// Replaces the session's drives, catalogue and scan settings with those of the file.
// On an error the session's catalogue and drives are left empty.
LoadResult LoadScan(Session& session, const std::string& path);

// The scan mode name of a settings record's flags.
std::string ScanModeName(bool deepScan, bool rawScan, bool smartScan);

} // namespace dorvane
