#pragma once
// A scan kept in an SQLite file: the catalogue (records, folder tables), the drives with
// the identity of each source they were read from, the scan's settings, the program's
// version and the time. Loading it back gives the same catalogue, without reading a disk.
// The file is input like a disk: whatever it holds, loading gives a clear error or skips
// the bad record.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/Catalogue.h"
#include "saved/SourceIdentity.h"
#include "volume/DriveInfo.h"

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

// What a save writes: the catalogue and copies of what else it needs, so that a worker can
// write it while the window's drive list changes (the catalogue must not be sorted or
// emptied meanwhile).
struct ScanToSave {
    const Catalogue& catalogue;
    TDriveInfoArray drives;
    TProgramSettings settings;
    bool fatSecondCopyOnly = false;
    std::vector<std::string> queuedFolders;
};
ScanToSave ToSave(const Session& session);

// Writes the drives and catalogue to path, which must not exist yet (nothing existing is
// replaced). Reads each source's identity blocks.
SaveResult SaveScan(const ScanToSave& scan, const std::string& path, bool interrupted);
SaveResult SaveScan(const Session& session, const std::string& path, bool interrupted);

struct LoadResult {
    bool Ok = false;
    std::string Error;           // why nothing was loaded
    std::size_t Loaded = 0;      // records
    std::size_t Skipped = 0;     // records or folders that made no sense
    std::string FirstSkipReason; // one example, for the user
    SavedScanInfo Info;
};

// A saved scan read into memory apart from any session, so that a worker can read it
// while the window goes on; AdoptScan hands it to the session.
struct LoadedScan {
    TDriveInfoArray drives;
    Catalogue catalogue;
    TProgramSettings settings; // the scan settings the file names; the rest as made
    bool fatSecondCopyOnly = false;
    std::vector<std::string> queuedFolders;
};

// Which found files a load reads, by name; empty: all of them. One file out of a million
// is then read without making the other records.
using NameTest = std::function<bool(std::string_view name)>;

// Reads the file into scan, which must be new. On an error scan holds nothing.
LoadResult LoadScan(LoadedScan& scan, const std::string& path, const NameTest& names = {});

// Gives the session scan's drives and catalogue (its own go to scan), and, with
// settingsToo, the scan settings the file names. No worker may use the catalogue.
void AdoptScan(Session& session, LoadedScan& scan, bool settingsToo);

// Both at once: replaces the session's drives, catalogue and scan settings with those of
// the file. On an error the session's catalogue and drives are left empty.
LoadResult LoadScan(Session& session, const std::string& path, const NameTest& names = {});

// The scan mode name of a settings record's flags.
std::string ScanModeName(bool deepScan, bool rawScan, bool smartScan);

} // namespace dorvane
