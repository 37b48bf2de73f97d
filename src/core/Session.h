#pragma once
// Everything one run of the program shares: the drive list, the current drive, the
// settings, the stop request, the texts and the view the engine reports to. main()
// makes one; every test makes its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Report.h"
#include "core/Settings.h"
#include "core/Texts.h"
#include "volume/DriveInfo.h"
#include "volume/DriveLetters.h"
#include "volume/DriveList.h"

namespace dorvane {

class Session {
  public:
    Session();

    TDriveInfoArray drives;
    int currentDrive = 0;
    // Seconds east of UTC, taken once at start-up: file times are shown and restored with it.
    long utcOffset = 0;
    TProgramSettings settings;
    std::atomic<bool> stopRequest{false};
    // While set, no log line is written (a silent reset after erasing).
    std::atomic<bool> quiet{false};
    bool silentReset = false;
    Texts texts;
    Catalogue catalogue;
    DriveSources driveSources; // devices and images the drive list is built from
    // Folders ("C:\Docs\", each ending with a backslash) the analysers limit their
    // findings to; empty means everywhere.
    std::vector<std::string> queuedFolders;
    bool fatSecondCopyOnly = false; // FAT table lookups: compare both copies, or the second only
    // Whether the first bytes of a found image file still decode as its type (the "cft"
    // header check of the analysers; the preview detectors plug in here). Empty: no check.
    std::function<bool(const std::uint8_t* data, std::size_t size, const std::string& extension)> recognise;

    void SetView(ScanView* view) { view_ = view ? view : &nullView_; }
    ScanView& View() { return *view_; }

    // Status-log line through the view, dropped while quiet.
    void Log(const std::string& text, LogKind kind = LogKind::Info, bool box = false);
    std::string Msg(int message, std::string_view arg = {}) const { return texts.Msg(message, arg); }

    // Rebuilds the drive list; letters stay with their devices. Returns the image errors.
    std::vector<std::string> EnumerateDrives();
    DriveInfo* CurrentDrive();
    // A zeroed record for the current drive at the end of the catalogue; it counts once
    // catalogue.CommitFoundFile() is called.
    FileInfo& AddFoundFile();

  private:
    NullView nullView_;
    ScanView* view_ = &nullView_;
    DriveLetters letters_;
};

} // namespace dorvane
