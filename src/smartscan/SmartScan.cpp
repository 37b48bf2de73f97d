/*
 * Runs a carving pass over a scan context's drive and turns each carved file into a catalogue
 * record, and later copies such a record's bytes back out. The scan builds a masked copy of the
 * shared standard registry and wraps the drive in a TCurrentDiskStream with any allocation the
 * hooks supply. It then drives a CarveLoop whose observer and sink pass stop requests, status,
 * progress and results to the context. The copy path opens a new stream over the same source and
 * either re-parses a resident record through the probe hook or reads the range in 1 MiB chunks.
 */
#include "smartscan/SmartScan.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <vector>

#include <fmt/format.h>

#include "base/MessageIds.h"
#include "base/ReadResult.h"
#include "engine/FileInfo.h"
#include "engine/ScanContext.h"
#include "smartscan/CurrentDiskStream.h"
#include "smartscan/StandardDetectors.h"
#include "smartscan/TypeMask.h"

namespace dorvane {

namespace {

// Type id of files taken from a file record by the resident probe: their name comes from the
// record, and their data is parsed from it again on copy.
constexpr std::int32_t kResidentRecordId = -7;
// Largest copy buffer; larger files are copied in 1 MiB pieces.
constexpr std::size_t kCopyChunk = 0x100000;

std::uint64_t PartitionStart(const DriveInfo& drive) {
    // A zero or negative device offset means the drive starts at byte 0.
    return drive.DeviceOffset > 0 ? static_cast<std::uint64_t>(drive.DeviceOffset) : 0;
}

class ScanObserver final : public CarveObserver {
  public:
    explicit ScanObserver(ScanContext& ctx) : ctx_(ctx) {}
    bool StopRequested() override { return ctx_.Stopped(); }
    void LongAnalysis() override { ctx_.Status(ctx_.Msg(msg::AnalyzingFileStructure)); }

  private:
    ScanContext& ctx_;
};

// Turns carved files into catalogue records of the scanned drive.
class CatalogueSink final : public CarveSink {
  public:
    explicit CatalogueSink(ScanContext& ctx) : ctx_(ctx) {}

    void Carved(const CarvedFile& file) override {
        // Read before AddFoundFile, so the first carved file in an empty catalogue gets number 1.
        const std::size_t number = ctx_.catalogue.Count() + 1;
        FileInfo& f = ctx_.AddFoundFile();
        f.Source = kSourceCarved;
        f.RecordId = file.typeId;
        f.Location = static_cast<std::int64_t>(file.location);
        f.Size = static_cast<std::int64_t>(file.size);
        f.Condition = 100;
        f.Content = file.check.state;
        // A carved file is rated "Excellent" only when its content is whole or unchecked.
        if (file.check.state == ContentState::Damaged) {
            f.Condition = static_cast<std::int8_t>(DamagedCondition(file.check));
            f.ContentDamage = std::make_shared<const std::string>(DamageText(file.check, ctx_.texts));
        }
        // Carving finds bytes, not their history: no time is known, and one made up (the
        // day of the scan) would be a false event in every timeline built from the list.
        f.Created = f.Modified = 0;
        // Resident files keep their recorded name; the others get an eight-digit zero-padded
        // number, so the 42nd file with extension JPG becomes "00000042.JPG".
        if (file.typeId == kResidentRecordId)
            f.Name = file.name;
        else
            f.Name = fmt::format("{:08d}.{}", number, file.extension);
        // Committed only after every field is set.
        ctx_.catalogue.CommitFoundFile();
    }
    bool StopRequested() override { return ctx_.Stopped(); }
    void Progress(int percent) override { ctx_.Progress(percent); }
    void FilesFound(std::uint64_t /*count*/) override {
        ctx_.Status(ctx_.Msg(msg::FilesDetected, std::to_string(ctx_.catalogue.Count())));
    }

  private:
    ScanContext& ctx_;
};

std::string ElapsedText(const ScanContext& ctx, std::chrono::steady_clock::duration elapsed) {
    // Whole seconds, truncated: 125,400 ms gives 125 s, shown as 2 minutes and 5 seconds.
    const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 1000;
    return ctx.Msg(msg::TotalScanTime) + " " + std::to_string(seconds / 60) + ctx.Msg(msg::TimeMinutes) +
           std::to_string(seconds % 60) + ctx.Msg(msg::TimeSeconds);
}

} // namespace

const SmartRegistry& StandardRegistry() {
    // Built once, on first use, by a function-local static initialiser, which C++ runs exactly
    // once even across threads.
    static const SmartRegistry registry = [] {
        SmartRegistry r;
        RegisterStandardDetectors(r);
        return r;
    }();
    return registry;
}

ScanResult SmartScan(ScanContext& ctx, const SmartScanHooks& hooks) {
    try {
        const auto mask = static_cast<std::uint32_t>(ctx.settings.smartTypeMask);
        ctx.Log(ctx.Msg(msg::UsingSmartScan, TypeMaskText(ctx.texts, mask)));
        // A copy, so the mask changes only this run's enabled flags and never the shared registry.
        SmartRegistry registry = StandardRegistry();
        registry.EnableDetectors(mask);
        // Checked after the type list is logged, so a run without drive bytes still records which
        // types were asked for.
        if (!ctx.source) return kScanFailed;

        AllocationMap allocation;
        if (hooks.allocation) allocation = hooks.allocation(ctx);
        // A stop during the allocation lookup counts as a run, not a failure.
        if (ctx.Stopped()) return kScanRan;
        TCurrentDiskStream disk(ctx.source, PartitionStart(ctx.drive), std::move(allocation));
        // The whole extent: a FAT volume's clusters end before it does, and a formatted
        // volume may have held files there.
        std::uint64_t length = disk.Length();
        // A source that reports no length falls back to the drive's total size.
        if (length == 0 && ctx.drive.TotalBytes > 0)
            length = static_cast<std::uint64_t>(ctx.drive.TotalBytes);
        const auto started = std::chrono::steady_clock::now();
        ctx.Log(ctx.Msg(msg::StartingDetection));

        ScanObserver observer(ctx);
        CarveContext cx(&observer, ctx.settings.smartScanExistingFiles);
        CarveLoop loop(registry, cx);
        ContentChecker checker;
        loop.SetContentChecker(&checker);
        // The probe is owned here and must outlive Run, because the loop is given only its raw
        // pointer.
        std::unique_ptr<ResidentFileProbe> probe = hooks.residentProbe ? hooks.residentProbe() : nullptr;
        loop.SetResidentFileProbe(probe.get());
        CatalogueSink sink(ctx);
        // The range is absolute: it starts at the partition start, spans length bytes and carries
        // the drive's cluster size.
        if (length > 0) loop.Run(disk, {disk.PartitionStart(), length, ctx.drive.BytesPerCluster}, sink);
        // The loop tells the count once a second: the last line gives the final one.
        sink.FilesFound(ctx.catalogue.Count());

        // Unreadable sectors were zero-filled during the run; one warning reports that some were
        // met.
        if (disk.Damage().UnreadableSectors > 0) ctx.Log(ctx.Msg(msg::ReadError), LogKind::Warning);
        ctx.Log(ElapsedText(ctx, std::chrono::steady_clock::now() - started));
        return kScanRan;
    } catch (const std::exception& e) {
        // Any std::exception from the run ends it as a failure, with its text logged.
        ctx.Log(ctx.Msg(msg::ErrorWithText, e.what()), LogKind::Error);
        return kScanFailed;
    }
}

ReadResult CopyCarvedData(ScanContext& ctx, const FileInfo& file, DataSink& sink,
                          const SmartScanHooks& hooks) {
    if (!ctx.source) return kReadDiskOpen;
    const std::uint64_t start = PartitionStart(ctx.drive);
    // A location before the partition start cannot be reached through the stream, which subtracts
    // that start.
    if (file.Location < 0 || static_cast<std::uint64_t>(file.Location) < start || file.Size < 0)
        return kReadVolumeError;
    const auto location = static_cast<std::uint64_t>(file.Location);
    const auto size = static_cast<std::uint64_t>(file.Size);
    TCurrentDiskStream disk(ctx.source, start);

    if (file.RecordId == kResidentRecordId) {
        std::array<std::uint8_t, 1024> record{};
        // The whole 1024-byte record must be read, and the stored size must fit inside it.
        if (size > record.size() || disk.ReadAt(location, record) < record.size()) return kReadVolumeError;
        const std::unique_ptr<ResidentFileProbe> probe =
            hooks.residentProbe ? hooks.residentProbe() : nullptr;
        std::string name;
        std::uint64_t found = 0;
        // The record is parsed again and Data() gives the file's bytes; no probe hook, or a record
        // it does not recognise, fails the copy.
        if (!probe || !probe->Probe(ByteReader(record.data(), record.size()), name, found))
            return kReadVolumeError;
        const ByteReader data = probe->Data();
        if (data.size() < size) return kReadVolumeError;
        if (size > 0 && !sink.Write(data.data(), static_cast<std::size_t>(size))) return kReadWriteFailed;
        // The data came from the record read through this stream, so any damage in that read marks
        // the copy unreadable.
        return disk.Damage().Any() ? kReadVolumeError : kReadOk;
    }

    // The buffer is no larger than the file: a 3000-byte file gets 3000 bytes, and a zero-size
    // file gets none, skips the loop and returns kReadOk.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyChunk)));
    for (std::uint64_t done = 0; done < size;) {
        // Stop is checked before each chunk; the chunks already written stay in the sink.
        if (ctx.Stopped()) return kReadStopped;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done));
        const std::size_t got = disk.ReadAt(location + done, std::span(buffer).first(n));
        // The drive ends before the file does: what there was is kept, the rest is missing.
        if (got > 0 && !sink.Write(buffer.data(), got)) return kReadWriteFailed;
        // Checked after the write, so the bytes before the drive's end are kept.
        if (got < n) return kReadVolumeError;
        done += n;
    }
    // Zero-filled sectors let the loop finish, but the copy is then reported as kReadVolumeError.
    return disk.Damage().Any() ? kReadVolumeError : kReadOk;
}

} // namespace dorvane
