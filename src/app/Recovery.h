#pragma once
// Writing the checked found files into the target folder: the checks before a run, the
// run itself, one file, and the progress the readers report while they copy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/OutputFile.h"
#include "app/Session.h"
#include "base/ReadResult.h"
#include "engine/DataSink.h"
#include "engine/FileInfo.h"

namespace dorvane {

class ContentChecker;
class DataReaders;
class DiskLayout;
class TScanThread;

enum class PromptIcon { Warning, Question };

// The questions and window chores of recovery; the CLI and the GUI answer them, always on
// the thread that started the run (the records are read and written on a worker).
class RecoveryPrompts {
  public:
    virtual ~RecoveryPrompts() = default;
    // A Yes/No box with No as the default button; true only for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption, PromptIcon icon) = 0;
    virtual void Warn(const std::string& text, const std::string& caption) = 0;
    virtual void ShowProgressPanel(bool /*shown*/) {}
    // The list row of catalogue position pos needs redrawing (it was unchecked).
    virtual void RecordChanged(std::size_t /*pos*/) {}
};

struct RecoveryCounters {
    std::int64_t Checked = 0; // records checked at the start
    std::int64_t TotalBytes = 0;
    std::int64_t Written = 0;      // records written successfully
    std::int64_t Failed = 0;       // records tried that did not come back whole
    std::int64_t RawStreams = 0;   // encrypted records written as their raw import stream
    std::int64_t Processed = 0;    // bytes of the records finished so far
    std::int64_t BytesWritten = 0; // bytes that reached the files kept (whole, partial or raw streams)
};

// What became of one checked record, for a report of the run.
struct RecoveredFile {
    std::size_t position = 0; // in the catalogue
    ReadResult code = kReadOk;
    std::string path;          // the output file; empty when none was created or kept
    std::int64_t bytes = 0;    // bytes the output file holds (0 when none is kept)
    std::string sha256;        // of those bytes; empty when not known (a write failed)
    std::vector<ByteRun> runs; // where its bytes lay on the device, as far as its reader knows
    ContentState content = ContentState::Unchecked; // what the content check found
    std::string contentDamage;                      // what failed (damaged only)
};

struct RecoveryOptions {
    long UtcOffset; // seconds east of UTC, taken once at start-up
    // Hears every record tried; when set, the bytes written are hashed as they go.
    std::function<void(const RecoveredFile&)> onRecovered = {};
};

class SourceGuard;
// The guard over the drives of the checked records.
std::shared_ptr<const SourceGuard> GuardOfCheckedRecords(const Session& session);

// Steps before a run: an empty target warns "Please specify destination path"; a target
// in a volume a checked record is read from is refused with a warning; a target on a disk
// of a checked record asks the data-loss question. True when the run may go on.
bool ConfirmRecoveryTarget(Session& session, RecoveryPrompts& prompts, const DiskLayout& layout);

class Recovery {
  public:
    Recovery(Session& session, const DataReaders& readers, RecoveryPrompts& prompts, RecoveryOptions options);
    ~Recovery();

    // Recovers every checked record of the catalogue in catalogue order, reading and
    // writing on the scan thread while this thread serves its reports (and its events);
    // returns the selected total left afterwards (the sizes of the records not reached).
    std::int64_t RecoverChecked();

    // One record into the target folder (its folders below it when keepFolders), on the
    // calling thread; logs the outcome and returns its ReadResult code. Its drive is
    // opened first: nothing is created for a drive that is gone or does not open.
    [[nodiscard]] ReadResult RecoverOne(const FileInfo& record, bool keepFolders);

    // Called as an output file grows: moves the bar within the current record.
    void ReportRecoveryProgress(std::int64_t outputSize);

    const RecoveryCounters& Counters() const { return counters_; }
    // Path of the file the last RecoverOne created (empty when none was created).
    const std::string& LastOutputPath() const { return last_.path; }
    // The last RecoverOne's outcome (its sha256 only when options ask for a report).
    const RecoveredFile& LastResult() const { return last_; }

  private:
    // The run's loop, on the worker: the window's share of each record through thread.
    void RecoverRecords(const std::vector<std::size_t>& checked, TScanThread& thread);
    void RestoreTimes(const FileInfo& record, int fd, const std::string& path);
    // The content check of a file written whole, read back from its output file; a file
    // checked by its scan keeps that scan's finding.
    void CheckContent(const FileInfo& record, int fd, std::int64_t written);
    void LogResult(ReadResult code, const std::string& outputPath, const std::string& error);
    void Log(const std::string& text, LogKind kind = LogKind::Info, bool box = false);
    void SetBar(int percent);
    void NotifySelectAll();

    Session& session_;
    const DataReaders& readers_;
    RecoveryPrompts& prompts_;
    RecoveryOptions options_;
    // The settings and folders of the run, taken when it was set up: the window may change
    // the session's while the worker reads these.
    const WorkInputs inputs_;
    // Where the outcome lines go: the session's view, or the worker's hand-over during a run.
    ScanView* reporter_;
    RecoveryCounters counters_;
    OutputFiles outputs_;
    std::vector<std::uint8_t> buffer_;
    std::unique_ptr<ContentChecker> checker_; // made for the first file it checks
    RecoveredFile last_;
    int bar_ = 0;
    bool panelShown_ = false;
    bool birthTimeLogged_ = false;
};

// A whole "Recover File" action without the window's busy state: the checks, the run,
// and the selected total put back. None when the checks ended it.
std::optional<RecoveryCounters> StartRecovery(Session& session, const DataReaders& readers,
                                              RecoveryPrompts& prompts, const DiskLayout& layout,
                                              RecoveryOptions options);

} // namespace dorvane
