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

#include "app/Settings.h"
#include "base/CodePage.h"
#include "base/Report.h"
#include "base/Texts.h"
#include "engine/Catalogue.h"
#include "engine/DataReaders.h"
#include "engine/ScanContext.h"
#include "volume/DriveInfo.h"
#include "volume/DriveLetters.h"
#include "volume/DriveList.h"
#include "volume/RawReader.h"

namespace dorvane {

// What a worker reads of the session, copied on the window's thread before the worker
// starts: the window may change the settings or take queued folders while it runs.
struct WorkInputs {
    TProgramSettings settings;
    std::vector<std::string> queuedFolders;
    HeaderCheck recognise;
};

class Session {
  public:
    Session();

    TDriveInfoArray drives;
    int currentDrive = 0;
    // Seconds east of UTC, taken once at start-up: file times are shown and restored with it.
    long utcOffset = 0;
    // The code page of FAT short names and labels (437 unless the user names another).
    CodePage oemCodePage = CodePage::Oem437();
    TProgramSettings settings;
    std::atomic<bool> stopRequest{false};
    // While set, no log line is written (a silent reset after erasing).
    std::atomic<bool> quiet{false};
    bool silentReset = false;
    Texts texts;
    Catalogue catalogue;
    DriveSources driveSources; // devices and images the drive list is built from
    // From the last EnumerateDrives: per image, its DiskNumber, and per image volume, its
    // index in drives (-1 where one could not be used).
    std::vector<int> imageDisks;
    std::vector<int> imageVolumeDrives;
    // Folders ("C:\Docs\", each ending with a backslash) the analysers limit their
    // findings to; empty means everywhere.
    std::vector<std::string> queuedFolders;
    bool fatSecondCopyOnly = false; // FAT table lookups: compare both copies, or the second only
    RawReader rawReader;            // devices read whole by the cluster scan and its readers
    // Whether the first bytes of a found image file still decode as its type (the "cft"
    // header check of the analysers; DefaultHeaderCheck from the start). Empty: no check.
    HeaderCheck recognise;
    // The data readers the analysers read found files through (DefaultReaders).
    DataReaders readers;
    // Run on the thread that waits for a scan thread after each report and at least every
    // 5 ms, so a window keeps handling its events during a scan. Empty for the command
    // line: the thread just waits.
    std::function<void()> processMessages;

    void SetView(ScanView* view) { view_ = view ? view : &nullView_; }
    ScanView& View() { return *view_; }
    // The view as the engine reports to it from this thread: log lines dropped while quiet.
    ScanView& Reporter() { return reporter_; }

    // Status-log line through the view, dropped while quiet.
    void Log(const std::string& text, LogKind kind = LogKind::Info, bool box = false);
    std::string Msg(int message, std::string_view arg = {}) const { return texts.Msg(message, arg); }

    // Rebuilds the drive list; letters stay with their devices. Returns the image errors.
    std::vector<std::string> EnumerateDrives();
    DriveInfo* CurrentDrive();
    // What an analyser or a data reader of the catalogue's drive index needs, reporting to
    // reporter. A drive the catalogue does not hold yet is taken in from the drive list at
    // that index. The drive's bytes are opened here and must be what the drive's first
    // opening found; otherwise, or when it is gone, "the drive is no longer there" is
    // logged and ctx.source stays null (as it does, with the error logged, when they do
    // not open).
    ScanContext MakeContext(std::size_t drive, ScanView& reporter);
    // The same for a worker: inputs and stop belong to it and outlive the context.
    ScanContext MakeContext(std::size_t drive, ScanView& reporter, const WorkInputs& inputs,
                            const std::atomic<bool>& stop);
    WorkInputs Inputs() const { return {settings, queuedFolders, recognise}; }
    // The catalogue's drive index, taken in from the drive list when the catalogue does not
    // hold it yet (the window's thread does this before a worker asks for it); null for an
    // index neither holds.
    std::shared_ptr<CatalogueDrive> DriveOf(std::size_t drive);
    // "D:\ (/dev/sdb1)", or the device alone for a drive without a letter: how the log
    // names a drive.
    static std::string DriveName(const DriveInfo& d);

  private:
    ScanContext MakeContext(std::size_t drive, ScanView& reporter, const TProgramSettings& current,
                            const std::atomic<bool>& stop);

    class QuietAwareView final : public ScanView {
      public:
        explicit QuietAwareView(Session& s) : s_(s) {}
        void LogLine(const std::string& text, LogKind kind, bool box) override { s_.Log(text, kind, box); }
        void LogStatus(const std::string& text) override {
            if (!s_.quiet) s_.View().LogStatus(text);
        }
        void SetProgress(int percent) override { s_.View().SetProgress(percent); }

      private:
        Session& s_;
    };

    NullView nullView_;
    QuietAwareView reporter_{*this};
    ScanView* view_ = &nullView_;
    DriveLetters letters_;
};

} // namespace dorvane
