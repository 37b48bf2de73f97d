#include "app/Recovery.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unistd.h>

#include "app/SafeName.h"
#include "app/SameDisk.h"
#include "app/ScanThread.h"
#include "app/Session.h"
#include "app/SourceGuard.h"
#include "base/MessageIds.h"
#include "content/ContentCheck.h"
#include "engine/BoundedSink.h"
#include "engine/DataReaders.h"
#include "engine/FileSink.h"
#include "engine/FileTimes.h"
#include "engine/HashingSink.h"
#include "volume/Device.h"

namespace dorvane {

namespace {

constexpr std::size_t kWriteBuffer = 1 << 20;
// The name an encrypted file's raw import stream gets after the file's own.
constexpr std::string_view kEfsRawSuffix = ".efsraw";

// Sizes come from disk; a hostile one must not overflow the run's totals.
std::int64_t SatAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t SatSub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t NonNegative(std::int64_t size) {
    return std::max<std::int64_t>(size, 0);
}

int Percent(std::int64_t done, std::int64_t total) {
    // long double holds every int64 exactly, so done * 100 cannot overflow or round badly.
    const long double p = static_cast<long double>(done) * 100 / static_cast<long double>(total);
    return static_cast<int>(std::clamp<long double>(p, 0, 100));
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// An output file just written, read back for its content check.
class WrittenFile final : public ContentSource {
  public:
    explicit WrittenFile(int fd) : fd_(fd) {}
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n =
                ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

  private:
    int fd_;
};

// A stop request ends a long check, which then tells nothing.
class StopRequest final : public WalkGuard {
  public:
    explicit StopRequest(const std::atomic<bool>& stop) : stop_(stop) {}
    bool GiveUp(std::uint64_t) override { return stop_; }

  private:
    const std::atomic<bool>& stop_;
};

} // namespace

std::shared_ptr<const SourceGuard> GuardOfCheckedRecords(const Session& session) {
    auto guard = std::make_shared<SourceGuard>();
    std::array<bool, 256> seen{};
    const Catalogue& cat = session.catalogue;
    for (std::size_t i = 0, n = cat.Count(); i < n; ++i) {
        const FileInfo& r = cat.At(i);
        if (r.Selected != 1 || seen[r.DriveIndex]) continue;
        seen[r.DriveIndex] = true;
        // The drive the record was scanned from, which the list may no longer hold there.
        const auto known = cat.Drive(r.DriveIndex);
        const DriveInfo* d = known                                  ? &known->drive
                             : r.DriveIndex < session.drives.size() ? &session.drives[r.DriveIndex]
                                                                    : nullptr;
        if (!d) continue;
        guard->AddSource(d->DeviceName);
        if (!d->PhysicalPath.empty()) guard->AddSource(d->PhysicalPath);
    }
    return guard;
}

bool ConfirmRecoveryTarget(Session& session, RecoveryPrompts& prompts, const DiskLayout& layout) {
    const std::string target = Trim(session.settings.targetFolder);
    if (target.empty()) {
        prompts.Warn(session.Msg(msg::SpecifyDestination), session.texts.ProductName());
        return false;
    }
    // Writing into what is being recovered from would destroy the evidence: never asked,
    // refused.
    if (const auto touch = GuardOfCheckedRecords(session)->Touches(target)) {
        prompts.Warn(session.Msg(msg::TargetInSource, target + " " + touch->Text()),
                     session.texts.ProductName());
        return false;
    }
    if (TargetOnCheckedDisk(target, session, layout))
        return prompts.AskYesNo(session.Msg(msg::SameDiskWarning), session.Msg(msg::PossibleDataLoss),
                                PromptIcon::Warning);
    return true;
}

Recovery::Recovery(Session& session, const DataReaders& readers, RecoveryPrompts& prompts,
                   RecoveryOptions options)
    : session_(session), readers_(readers), prompts_(prompts), options_(options), inputs_(session.Inputs()),
      reporter_(&session.Reporter()), outputs_(inputs_.settings.targetFolder), buffer_(kWriteBuffer) {}

Recovery::~Recovery() = default;

void Recovery::SetBar(int percent) {
    bar_ = percent;
    reporter_->SetProgress(percent);
}

void Recovery::Log(const std::string& text, LogKind kind, bool box) {
    reporter_->LogLine(text, kind, box);
}

void Recovery::NotifySelectAll() {
    Catalogue& cat = session_.catalogue;
    if (cat.onSelectAllChanged) cat.onSelectAllChanged(cat.AllRowsSelected());
}

std::int64_t Recovery::RecoverChecked() {
    Catalogue& cat = session_.catalogue;
    counters_ = {};
    // A stop left over from an earlier scan or run must not end this one at once.
    session_.stopRequest = false;

    std::vector<std::size_t> checked;
    std::array<bool, 256> drive{};
    for (std::size_t i = 0, n = cat.Count(); i < n; ++i) {
        const FileInfo& r = cat.At(i);
        if (r.Selected != 1) continue;
        checked.push_back(i);
        counters_.TotalBytes = SatAdd(counters_.TotalBytes, NonNegative(r.Size));
        // The worker finds each record's drive with the catalogue, never in the list.
        if (!drive[r.DriveIndex]) session_.DriveOf(r.DriveIndex);
        drive[r.DriveIndex] = true;
    }
    counters_.Checked = static_cast<std::int64_t>(checked.size());
    if (checked.empty()) {
        prompts_.Warn(session_.Msg(msg::SelectFilesToRecover), session_.Msg(msg::NoFileSelected));
        NotifySelectAll();
        return cat.SelectedBytes();
    }

    outputs_.Guard(GuardOfCheckedRecords(session_));
    prompts_.ShowProgressPanel(true);
    panelShown_ = true;
    SetBar(0);
    session_.Log(session_.Msg(msg::StartUndelete));
    birthTimeLogged_ = false;

    TScanThread worker(session_, [&](ScanView& thread) {
        RecoverRecords(checked, static_cast<TScanThread&>(thread));
        return 1;
    });
    reporter_ = &worker;
    try {
        worker.Run();
    } catch (...) {
        reporter_ = &session_.Reporter();
        throw;
    }
    reporter_ = &session_.Reporter();

    session_.Log(session_.Msg(session_.stopRequest ? msg::UndeleteInterrupted : msg::EndUndelete));
    SetBar(100);
    prompts_.ShowProgressPanel(false);
    panelShown_ = false;
    NotifySelectAll();
    return cat.SelectedBytes();
}

void Recovery::RecoverRecords(const std::vector<std::size_t>& checked, TScanThread& thread) {
    Catalogue& cat = session_.catalogue;
    for (const std::size_t pos : checked) {
        if (session_.stopRequest) break;
        FileInfo& r = cat.At(pos);
        const ReadResult code = RecoverOne(r, inputs_.settings.keepFolderStructure);
        if (code == kReadOk)
            ++counters_.Written;
        else if (code == kReadEfsRawSaved)
            ++counters_.RawStreams;
        else
            ++counters_.Failed;
        if (r.Content == ContentState::Unchecked && last_.content != ContentState::Unchecked) {
            r.Content = last_.content;
            if (!last_.contentDamage.empty())
                r.ContentDamage = std::make_shared<const std::string>(last_.contentDamage);
        }
        if (options_.onRecovered) {
            last_.position = pos;
            options_.onRecovered(last_);
        }
        // The list shows the checks and the total: they change on the window's thread.
        thread.Synchronize([&] {
            r.Selected = 0;
            cat.SetSelectedBytes(SatSub(cat.SelectedBytes(), r.Size));
            prompts_.RecordChanged(pos);
        });
        counters_.Processed = SatAdd(counters_.Processed, NonNegative(r.Size));
        if (counters_.TotalBytes > 0) SetBar(Percent(counters_.Processed, counters_.TotalBytes));
    }
}

ReadResult Recovery::RecoverOne(const FileInfo& record, bool keepFolders) {
    last_ = {};
    // The drive first: it is opened (and found to be the one scanned) before any file is made.
    if (record.DriveIndex >= Catalogue::kDriveGone) {
        last_.code = kReadDiskOpen;
        LogResult(kReadDiskOpen, {}, {});
        return kReadDiskOpen;
    }
    ScanContext ctx = session_.MakeContext(record.DriveIndex, *reporter_, inputs_, session_.stopRequest);
    ctx.interactive = true;
    if (!ctx.source) {
        last_.code = kReadDiskOpen;
        LogResult(kReadDiskOpen, {}, {});
        return kReadDiskOpen;
    }

    std::vector<std::string> folders;
    if (keepFolders) folders = FolderComponents(record.FolderText());
    std::string name = SafeComponent(record.Name);
    if (name.empty()) name.push_back('_');

    CreatedFile out;
    std::string error;
    if (!outputs_.Create(folders, name, out, error)) {
        LogResult(kReadCreateFailed, {}, error);
        last_.code = kReadCreateFailed;
        return kReadCreateFailed;
    }
    last_.path = out.path;

    ReadResult code = kReadOk;
    bool rawStream = false;
    std::int64_t written = 0;
    std::string sha256;
    std::vector<ByteRun> runs;
    {
        FileSink file(out.fd.Get(), buffer_, [this](std::int64_t n) { ReportRecoveryProgress(n); });
        HashingSink hashing(file);
        // The hash costs time; only a report asks for it.
        DataSink& sink = options_.onRecovered ? static_cast<DataSink&>(hashing) : file;
        // No file holds more than the volume it came from, whatever its record says.
        BoundedSink bounded(sink, ctx.source->Length() > 0 ? ctx.source->Length() : -1);
        code = readers_.Read(ctx, record, bounded, true);
        // The raw stream of an encrypted file is written like any file; only its name
        // and log line differ.
        rawStream = code == kReadEfsRawSaved;
        if (rawStream) code = kReadOk;
        if (bounded.Overrun() && (code == kReadOk || code == kReadWriteFailed)) code = kReadVolumeError;
        // A reader that missed a failed write must not report the file as restored.
        if (!file.Flush() && code == kReadOk) code = kReadWriteFailed;
        // What reached the file, not what the reader handed over (a full disk takes less).
        written = file.OnDisk();
        if (options_.onRecovered && !file.Failed()) sha256 = hashing.HexDigest();
        runs = hashing.Runs();
    }
    if (code == kReadOk) CheckContent(record, out.fd.Get(), written);
    if (code == kReadOk && inputs_.settings.restoreTimestamps)
        RestoreTimes(record, out.fd.Get(), out.intended);
    if (::close(out.fd.Release()) != 0 && code == kReadOk) code = kReadWriteFailed;
    // A stop, or data that could not be decoded: none of the bytes written can be trusted
    // to be the file's. Such a file, and one that holds no byte, is removed; any other
    // that failed stays as far as it was written, under its ".partial" name.
    const bool untrusted = code == kReadStopped || code == kReadCompressedCorrupt ||
                           code == kReadRecordNotFound || code == kReadDataNotFound ||
                           code == kReadRecordBroken;
    std::string logged = out.path;
    if (code == kReadOk) {
        // The raw stream of an encrypted file takes a name that says what it holds.
        if (rawStream) out.wanted = SuffixedName(out.wanted, kEfsRawSuffix);
        if (!outputs_.Finish(out, error))
            code = kReadCreateFailed;
        else if (rawStream)
            code = kReadEfsRawSaved;
        logged = out.path;
    } else if (untrusted || written == 0) {
        outputs_.Discard(out);
        logged = out.intended;
        written = 0;
        sha256.clear();
        runs.clear();
    }
    last_.path = out.path;
    last_.code = code;
    last_.bytes = written;
    last_.sha256 = std::move(sha256);
    last_.runs = std::move(runs);
    counters_.BytesWritten = SatAdd(counters_.BytesWritten, written);
    LogResult(code, logged, error);
    if (code == kReadOk && last_.content == ContentState::Damaged)
        Log(session_.Msg(msg::DamagedContentLog, last_.contentDamage), LogKind::Warning);
    return code;
}

void Recovery::CheckContent(const FileInfo& record, int fd, std::int64_t written) {
    if (record.Content != ContentState::Unchecked) {
        last_.content = record.Content;
        if (record.ContentDamage) last_.contentDamage = *record.ContentDamage;
        return;
    }
    const ContentKind kind = KindOfName(record.Name);
    if (kind == ContentKind::None || written <= 0 || static_cast<std::uint64_t>(written) > kMaxCheckedBytes)
        return;
    if (!checker_) checker_ = std::make_unique<ContentChecker>();
    WrittenFile bytes(fd);
    StopRequest stop(session_.stopRequest);
    const CheckResult r = checker_->Check(kind, bytes, static_cast<std::uint64_t>(written), &stop);
    last_.content = r.state;
    last_.contentDamage = DamageText(r, session_.texts);
}

void Recovery::RestoreTimes(const FileInfo& record, int fd, const std::string& path) {
    // The bytes are restored whatever the time; a target that refuses it is said so.
    if (const int error = SetWriteTime(fd, record.Modified, options_.UtcOffset); error != 0)
        Log(FormatOsError(session_.Msg(msg::FileTimeNotSet, path), error), LogKind::Warning);
    if (!birthTimeLogged_) {
        Log(session_.Msg(msg::BirthTimeNotRestored));
        birthTimeLogged_ = true;
    }
}

void Recovery::ReportRecoveryProgress(std::int64_t outputSize) {
    if (!panelShown_ || counters_.TotalBytes <= 0) return;
    const int percent = Percent(SatAdd(counters_.Processed, NonNegative(outputSize)), counters_.TotalBytes);
    if (percent == bar_) return;
    SetBar(percent);
}

void Recovery::LogResult(ReadResult code, const std::string& path, const std::string& error) {
    const Session& s = session_;
    std::string line;
    // A file that did not come back is an error, whatever else is left out of the log.
    const LogKind kind = code == kReadOk || code == kReadEfsRawSaved ? LogKind::Info
                         : code == kReadStopped                      ? LogKind::Warning
                                                                     : LogKind::Error;
    switch (code) {
    case kReadOk:
        line = s.Msg(msg::RestoredSuccessfully, path);
        break;
    case kReadStopped:
        line = s.Msg(msg::RecoveryInterrupted, path);
        break;
    case kReadNoMft:
        Log(s.Msg(msg::CannotLoadMft), LogKind::Error, true);
        return;
    case kReadWriteFailed:
        line = s.Msg(msg::UnableToWrite, path);
        break;
    case kReadCreateFailed:
        line = s.Msg(msg::ErrorWithText, error);
        break;
    case kReadUnsupported:
        line = s.Msg(msg::ErrorWithText, s.Msg(msg::UnsupportedFileSystem));
        break;
    case kReadEncrypted:
        line = s.Msg(msg::CannotRestoreEncrypted, path);
        break;
    case kReadDiskOpen:
        line = s.Msg(msg::DiskOpenError);
        break;
    case kReadRecordNotFound:
        line = s.Msg(msg::FileRecordNotFound, path);
        break;
    case kReadDataNotFound:
        line = s.Msg(msg::FileDataNotFound, path);
        break;
    case kReadRecordBroken:
        line = s.Msg(msg::FileRecordBroken, path);
        break;
    case kReadCompressedCorrupt:
        line = s.Msg(msg::CompressedFileCorrupted, path);
        break;
    case kReadNoNtdll:
        line = s.Msg(msg::CannotLoadNtdll);
        break;
    case kReadCompressionUnsupported:
        line = s.Msg(msg::DecompressionNotSupported, path);
        break;
    case kReadInconsistent:
        line = s.Msg(msg::CorruptedFile, path);
        break;
    case kReadEfsRawSaved:
        line = s.Msg(msg::EfsRawSaved, path);
        break;
    default: // kReadVolumeError, and any code a reader should not return
        line = s.Msg(msg::ErrorWithText, s.Msg(msg::ReadError) + ": " + path);
        break;
    }
    Log(line, kind);
}

std::optional<RecoveryCounters> StartRecovery(Session& session, const DataReaders& readers,
                                              RecoveryPrompts& prompts, const DiskLayout& layout,
                                              RecoveryOptions options) {
    if (!ConfirmRecoveryTarget(session, prompts, layout)) return std::nullopt;
    Recovery run(session, readers, prompts, options);
    const std::int64_t left = run.RecoverChecked();
    // The total is shown only above 0; anything else resets it.
    session.catalogue.SetSelectedBytes(left > 0 ? left : 0);
    return run.Counters();
}

} // namespace dorvane
