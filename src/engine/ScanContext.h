#pragma once
// Everything one analyser run or one read of a found file may use: the volume's bytes, the
// drive it belongs to, the catalogue it fills, the user's settings, the stop request and
// the reporter whose lines keep their kind across threads. The program builds one per
// drive; nothing here reaches for a current drive.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"
#include "base/Report.h"
#include "base/Texts.h"
#include "engine/Catalogue.h"
#include "engine/ProgramSettings.h"
#include "engine/ScanResult.h"
#include "volume/ByteSource.h"
#include "volume/DriveInfo.h"
#include "volume/RawReader.h"

namespace dorvane {

// Whether the first bytes of a found file still decode as its type ("cft"). Empty: no check.
using HeaderCheck =
    std::function<bool(const std::uint8_t* data, std::size_t size, const std::string& extension)>;

class DataReaders;

class ScanContext {
  public:
    ScanContext(ScanView& reporter, const std::atomic<bool>& stop, const Texts& allTexts,
                const TProgramSettings& current, Catalogue& found, DriveInfo& volume, std::uint8_t index,
                std::shared_ptr<ByteSource> bytes)
        : reporter_(reporter), stop_(stop), texts(allTexts), settings(current), catalogue(found),
          drive(volume), driveIndex(index), source(std::move(bytes)) {}

    bool Stopped() const { return stop_.load(std::memory_order_relaxed); }
    // box asks for a message box as well, where one can be shown (not during a scan).
    void Log(const std::string& text, LogKind kind = LogKind::Info, bool box = false) {
        reporter_.LogLine(text, kind, box && interactive);
    }
    void Status(const std::string& text) { reporter_.LogStatus(text); }
    void Progress(int percent) { reporter_.SetProgress(percent); }
    ScanView& Reporter() { return reporter_; }
    std::string Msg(int message, std::string_view arg = {}) const { return texts.Msg(message, arg); }

    // A zeroed record of this drive at the end of the catalogue; it counts once
    // catalogue.CommitFoundFile() is called.
    FileInfo& AddFoundFile() { return catalogue.AddFoundFile(driveIndex, drive.Letter); }
    std::vector<FolderInfo>& FolderTable() { return catalogue.FolderTable(driveIndex); }

  private:
    ScanView& reporter_;
    const std::atomic<bool>& stop_;

  public:
    const Texts& texts;
    const TProgramSettings& settings;
    Catalogue& catalogue;
    DriveInfo& drive;
    std::uint8_t driveIndex;
    std::shared_ptr<ByteSource> source; // the volume's bytes; null when it could not be opened
    // The catalogue's drive that drive refers into, held so that it outlives an emptied
    // catalogue while this context reads it; null for a drive of the caller's own.
    std::shared_ptr<CatalogueDrive> catalogueDrive;
    long utcOffset = 0; // seconds east of UTC, taken at start-up
    // The OEM code page FAT short names are read in (437 unless the user names another).
    const CodePage* oemCodePage = &CodePage::Oem437();
    // Folders ("C:\Docs\") the analysers limit their findings to; empty means everywhere.
    std::vector<std::string> queuedFolders;
    // FAT table lookups: compare both copies, or read the second only. Kept by the program
    // between a scan and the recoveries after it.
    bool* fatSecondCopyOnly = nullptr;
    // The program's one raw reader (RawOpen/RawClose): whole devices, for the scans that
    // do not trust the file system. Null where a context has none.
    RawReader* raw = nullptr;
    HeaderCheck recognise;
    // The readers of found files, for analysers that read a file they found (a recycle
    // bin's index); null when none are given.
    const DataReaders* readers = nullptr;
    // A recovery: a box may be shown (the window shows it while the worker waits); a scan's
    // lines go to the log alone.
    bool interactive = false;
};

// An analyser: fills the catalogue from ctx.source; returns below 1 when the drive could
// not be read.
using Analyser = std::function<int(ScanContext& ctx)>;

} // namespace dorvane
