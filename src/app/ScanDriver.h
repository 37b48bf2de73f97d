#pragma once
// One press of "Start Scan": refresh the drives, empty the catalogue, run the chosen
// analyser on each checked drive in turn, and tell the window what happened.

#include <functional>
#include <string>

#include "app/ScanThread.h"
#include "engine/FolderInfo.h"
#include "engine/ScanContext.h"
#include "volume/DriveInfo.h"

namespace dorvane {

class Session;
struct TProgramSettings;

// The window's side of a scan. Everything has a do-nothing default, so the CLI and
// tests implement only what they show.
class ScanWindow {
  public:
    virtual ~ScanWindow() = default;
    virtual void EnterBusy() {}
    virtual void LeaveBusy() {}
    // drive is the catalogue's index of the drive (the DriveIndex of its records).
    virtual void AddDriveNode(std::size_t /*drive*/, const DriveInfo&) {}
    // folders (the drive's folder table) are sorted by parent id when this is called.
    virtual void BuildFolderTree(std::size_t /*drive*/, const DriveInfo&,
                                 const std::vector<FolderInfo>& /*folders*/) {}
    // After a scan that reached at least one drive: classify, summary, folder tree order.
    virtual void ScanSucceeded() {}
    virtual void ShowBalloon(const std::string& /*title*/, const std::string& /*text*/) {}
};

enum class AnalyserChoice { SmartScan, RawScan, Fat32DeepScan, NtfsDeepScan, FatDefault, NtfsDefault };

// The analyser entry points; an empty one is a mode that does not exist yet.
struct AnalyserSet {
    Analyser SmartScan;
    Analyser NtfsDefault;
    Analyser FatDefault;
    std::function<int(ScanContext&, int mode)> ClusterScan; // 0 raw, 1 FAT32, 2 NTFS
};

class ScanDriver {
  public:
    ScanDriver(Session& session, ScanWindow& window, AnalyserSet analysers);

    // Starts a scan when idle (and returns when it is over), or asks the running one to stop.
    void StartOrStopScan();
    bool ScanAllDrives();
    // drive: an index of the catalogue's drives (the drive list's when the catalogue has
    // none there).
    bool ScanOneDrive(std::size_t drive);
    // Runs analyser over drive on the scan thread; its result (below 1: unreadable).
    int RunAnalyser(const Analyser& analyser, std::size_t drive);
    // Re-reads the drive list and keeps the user's choice of drives.
    void RefreshDrives();

    static AnalyserChoice ChooseAnalyser(const TProgramSettings& settings, const DriveInfo& drive);
    // The tray balloon's advice after a scan, from the DeepScan, SmartScan and tuning settings.
    std::string AdviceText() const;

    bool Scanning() const { return scanning_; }
    // Checked drives of the last scan that could not be read (or have no analyser here).
    int FailedDrives() const { return failedDrives_; }
    // The list's sort, applied when the scan ends (-1: none).
    int sortColumn = -1;
    int sortDirection = 0;

  private:
    Analyser AnalyserFor(AnalyserChoice choice) const;
    std::string DriveTitle(const DriveInfo& d) const;

    Session& session_;
    ScanWindow& window_;
    AnalyserSet analysers_;
    bool scanning_ = false;
    int failedDrives_ = 0;
};

} // namespace dorvane
