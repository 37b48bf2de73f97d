#include "app/Recovery.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unistd.h>

#include "app/SafeName.h"
#include "app/SameDisk.h"
#include "app/Session.h"
#include "app/SourceGuard.h"
#include "base/MessageIds.h"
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

} // namespace

std::shared_ptr<const SourceGuard> GuardOfCheckedRecords(const Session& session) {
    auto guard = std::make_shared<SourceGuard>();
    std::array<bool, 256> seen{};
    const Catalogue& cat = session.catalogue;
    for (std::size_t i = 0, n = cat.Count(); i < n; ++i) {
        const FileInfo& r = cat.At(i);
        if (r.Selected != 1 || seen[r.DriveIndex] || r.DriveIndex >= session.drives.size()) continue;
        seen[r.DriveIndex] = true;
        const DriveInfo& d = session.drives[r.DriveIndex];
        guard->AddSource(d.DeviceName);
        if (!d.PhysicalPath.empty()) guard->AddSource(d.PhysicalPath);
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
    : session_(session), readers_(readers), prompts_(prompts), options_(options),
      outputs_(session.settings.targetFolder), buffer_(kWriteBuffer) {}

void Recovery::SetBar(int percent) {
    bar_ = percent;
    session_.View().SetProgress(percent);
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
    for (std::size_t i = 0, n = cat.Count(); i < n; ++i) {
        const FileInfo& r = cat.At(i);
        if (r.Selected != 1) continue;
        checked.push_back(i);
        counters_.TotalBytes = SatAdd(counters_.TotalBytes, NonNegative(r.Size));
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

    for (const std::size_t pos : checked) {
        if (session_.stopRequest) break;
        FileInfo& r = cat.At(pos);
        const ReadResult code = RecoverOne(r, session_.settings.keepFolderStructure);
        if (code == kReadOk)
            ++counters_.Written;
        else if (code == kReadEfsRawSaved)
            ++counters_.RawStreams;
        else
            ++counters_.Failed;
        if (options_.onRecovered) {
            last_.position = pos;
            options_.onRecovered(last_);
        }
        r.Selected = 0;
        prompts_.RecordChanged(pos);
        cat.SetSelectedBytes(SatSub(cat.SelectedBytes(), r.Size));
        counters_.Processed = SatAdd(counters_.Processed, NonNegative(r.Size));
        if (counters_.TotalBytes > 0) SetBar(Percent(counters_.Processed, counters_.TotalBytes));
        prompts_.ProcessMessages();
    }

    session_.Log(session_.Msg(session_.stopRequest ? msg::UndeleteInterrupted : msg::EndUndelete));
    SetBar(100);
    prompts_.ShowProgressPanel(false);
    panelShown_ = false;
    NotifySelectAll();
    return cat.SelectedBytes();
}

ReadResult Recovery::RecoverOne(const FileInfo& record, bool keepFolders) {
    last_ = {};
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
        if (record.DriveIndex >= session_.drives.size()) {
            code = kReadDiskOpen; // its drive left the list while it was checked
        } else {
            ScanContext ctx = session_.MakeContext(record.DriveIndex, session_.Reporter());
            ctx.interactive = true;
            // No file holds more than the volume it came from, whatever its record says.
            BoundedSink bounded(sink, ctx.source && ctx.source->Length() > 0 ? ctx.source->Length() : -1);
            code = readers_.Read(ctx, record, bounded, true);
            // The raw stream of an encrypted file is written like any file; only its name
            // and log line differ.
            rawStream = code == kReadEfsRawSaved;
            if (rawStream) code = kReadOk;
            if (bounded.Overrun() && (code == kReadOk || code == kReadWriteFailed)) code = kReadVolumeError;
        }
        // A reader that missed a failed write must not report the file as restored.
        if (!file.Flush() && code == kReadOk) code = kReadWriteFailed;
        // What reached the file, not what the reader handed over (a full disk takes less).
        written = file.OnDisk();
        if (options_.onRecovered && !file.Failed()) sha256 = hashing.HexDigest();
        runs = hashing.Runs();
    }
    if (code == kReadOk && session_.settings.restoreTimestamps)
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
    return code;
}

void Recovery::RestoreTimes(const FileInfo& record, int fd, const std::string& path) {
    // The bytes are restored whatever the time; a target that refuses it is said so.
    if (const int error = SetWriteTime(fd, record.Modified, options_.UtcOffset); error != 0)
        session_.Log(FormatOsError(session_.Msg(msg::FileTimeNotSet, path), error), LogKind::Warning);
    if (!birthTimeLogged_) {
        session_.Log(session_.Msg(msg::BirthTimeNotRestored));
        birthTimeLogged_ = true;
    }
}

void Recovery::ReportRecoveryProgress(std::int64_t outputSize) {
    if (!panelShown_ || counters_.TotalBytes <= 0) return;
    const int percent = Percent(SatAdd(counters_.Processed, NonNegative(outputSize)), counters_.TotalBytes);
    if (percent == bar_) return;
    SetBar(percent);
    prompts_.ProcessMessages();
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
        session_.Log(s.Msg(msg::CannotLoadMft), LogKind::Error, true);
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
    session_.Log(line, kind);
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
