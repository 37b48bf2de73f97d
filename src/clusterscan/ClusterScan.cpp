#include "clusterscan/ClusterScan.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/CheckedMath.h"
#include "base/MessageIds.h"
#include "clusterscan/FatSide.h"
#include "clusterscan/ReadAhead.h"
#include "engine/RawAccess.h"
#include "engine/ScanContext.h"
#include "ntfs/FoundClusters.h"
#include "ntfs/FoundRecords.h"
#include "volume/VolumeProbe.h"

namespace dorvane {

namespace {

constexpr std::int64_t kBlockSectors = 128;
// Without jumps, blocks are read this many at a time (they are examined one by one all
// the same): fewer, larger reads.
constexpr std::int64_t kReadAheadBlocks = 16;

class BlockLoop {
  public:
    BlockLoop(ScanContext& ctx, int mode, FoundRecords& records, FatSide& fat)
        : ctx_(ctx), mode_(mode), records_(records), fat_(fat),
          tuning_(TuningFor(ctx.settings.deepScanTune)) {}

    void Run();

  private:
    // Reads sectors at sector position into the buffer; false (error set) when the source
    // failed or ended before them. bytes: the whole sectors that did arrive.
    bool Read(std::int64_t position, std::int64_t sectors, std::size_t& bytes, int& error);
    std::size_t Examine(std::size_t bytes, std::int64_t position);
    void ReportReadError(int error);
    bool SkipsInUse() const;

    ScanContext& ctx_;
    int mode_;
    FoundRecords& records_;
    FatSide& fat_;
    ClusterScanTuning tuning_;
    std::vector<std::uint8_t> buffer_;
    std::unique_ptr<ReadAhead> ahead_; // reading every block in turn: the next read, begun early
};

void BlockLoop::ReportReadError(int error) {
    // A source that ended early (a cut image) is as much a failed read as an I/O error.
    ctx_.Log(ctx_.Msg(msg::ReadError) + " " + std::strerror(error ? error : EIO), LogKind::Error);
}

bool BlockLoop::Read(std::int64_t position, std::int64_t sectors, std::size_t& bytes, int& error) {
    const std::uint32_t sb = ctx_.drive.SectorBytes;
    const auto want = static_cast<std::size_t>(sectors) * sb;
    const std::int64_t at = position * sb;
    const SourceRead r = ahead_ && ahead_->Holds(ctx_.drive.RegionStart + at, want)
                             ? ahead_->Take(buffer_)
                             : ReadRegion(ctx_, buffer_.data(), want, at);
    bytes = static_cast<std::size_t>(r.bytes) / sb * sb;
    error = r.error;
    return r.bytes >= want;
}

std::size_t BlockLoop::Examine(std::size_t bytes, std::int64_t position) {
    if (mode_ == kFat32DeepScan) return fat_.ExamineEntries(buffer_.data(), bytes, position);
    std::size_t added = 0;
    // A stretch read at once after a jump back goes through in blocks, as when it was read first.
    const std::size_t block = static_cast<std::size_t>(kBlockSectors) * ctx_.drive.SectorBytes;
    for (std::size_t at = 0; at < bytes; at += block) {
        const std::size_t n = std::min(block, bytes - at);
        added += records_.ExamineRecordBlock(
            buffer_.data() + at, n, position + static_cast<std::int64_t>(at / ctx_.drive.SectorBytes));
    }
    return added;
}

bool BlockLoop::SkipsInUse() const {
    // A FAT32 DeepScan with its table: only the clusters the volume there now gives to its
    // files are passed over, so no folder of a volume formatted over is ever jumped.
    return mode_ == kFat32DeepScan && tuning_.StepBlocks > 0 && fat_.KnowsUse();
}

void BlockLoop::Run() {
    const DriveInfo& d = ctx_.drive;
    const std::int64_t total = d.TotalSectors;
    const bool skipInUse = SkipsInUse();
    const std::int64_t stepSectors = skipInUse ? 0 : tuning_.StepBlocks * kBlockSectors;
    std::int64_t readAhead = stepSectors > 0 ? 1 : kReadAheadBlocks;
    buffer_.assign(static_cast<std::size_t>(std::max(kBlockSectors * readAhead, stepSectors)) * d.SectorBytes,
                   0);
    if (tuning_.StepBlocks == 0 && ctx_.raw && ctx_.raw->IsOpen())
        ahead_ = std::make_unique<ReadAhead>(ctx_.raw->Device());
    // The FAT tables are never jumped over; a guessed FAT geometry says nothing of where they lie.
    const std::int64_t tablesEnd = d.Fat32Found ? std::int64_t{4} * d.FatSize : 0;
    std::int64_t position = 0;
    std::int64_t empty = 0;
    int lastPercent = 0;
    const auto progress = [&] {
        const int percent = static_cast<int>(std::min<std::int64_t>(position, total) * 100 / total);
        if (percent != lastPercent) {
            lastPercent = percent;
            ctx_.Progress(percent);
        }
    };
    while (position < total && !ctx_.Stopped()) {
        std::int64_t n = std::min(kBlockSectors * readAhead, total - position);
        if (skipInUse) {
            // Blocks wholly inside clusters in use are passed over; a read stops before one.
            std::int64_t take = 0;
            while (take < n && !fat_.InUseNow(position + take, std::min(kBlockSectors, n - take)))
                take += std::min(kBlockSectors, n - take);
            if (take == 0) {
                position += std::min(kBlockSectors, total - position);
                progress();
                continue;
            }
            n = take;
        }
        std::size_t bytes = 0;
        int error = 0;
        const bool ok = Read(position, n, bytes, error);
        if (!ok && readAhead > 1) {
            readAhead = 1;  // again block by block, so that every block before the bad one counts
            ahead_.reset(); // and through the raw reader, which counts the failed read
            continue;
        }
        if (ok && ahead_ && position + n < total)
            ahead_->Start(
                d.RegionStart + (position + n) * d.SectorBytes,
                static_cast<std::size_t>(std::min(kBlockSectors * readAhead, total - position - n)) *
                    d.SectorBytes);
        const std::size_t added = Examine(bytes, position);
        if (!ok) {
            ReportReadError(error);
            break;
        }
        if (stepSectors > 0 && total - position >= stepSectors) {
            if (added == 0 && position > tablesEnd) {
                if (++empty > tuning_.Tolerated) position += stepSectors;
            } else {
                if (empty > tuning_.Tolerated) {
                    // Something again after a jump: the stretch jumped over is read after all.
                    const std::int64_t back = std::max<std::int64_t>(position - stepSectors, 0);
                    const bool again = Read(back, position - back, bytes, error);
                    Examine(bytes, back);
                    if (!again) {
                        ReportReadError(error);
                        break;
                    }
                }
                empty = 0;
            }
        }
        position += n;
        progress();
    }
}

// An NTFS volume whose boot sector claims more sectors than its device holds (a cut
// image): the part never read is lost, and said so.
void ReportShortSource(ScanContext& ctx) {
    const DriveInfo& d = ctx.drive;
    if (!d.NtfsFound || !ctx.raw) return;
    const std::int64_t volumeBytes = SaturatingMul(
        SaturatingMul(d.NtfsClusters, std::int64_t{d.NtfsSectorsPerCluster}), std::int64_t{d.SectorBytes});
    const std::int64_t deviceLeft = ctx.raw->DeviceLength() - d.RegionStart;
    if (ctx.raw->DeviceLength() > 0 && deviceLeft < volumeBytes)
        ctx.Log(ctx.Msg(msg::ReadError) + " " + std::strerror(EIO), LogKind::Error);
}

std::string RootFolder(const DriveInfo& d) {
    std::string root(1, static_cast<char>(std::toupper(static_cast<unsigned char>(d.Letter))));
    return root + ":\\";
}

} // namespace

ClusterScanTuning TuningFor(int tune) {
    if (tune <= 0) return {};
    const int t = std::min(tune, 8);
    return {std::int64_t{1} << t, 256 - 16 * std::int64_t{t}};
}

ScanResult ClusterScan(ScanContext& ctx, int mode) {
    const auto started = std::chrono::steady_clock::now();
    ctx.Log(ctx.Msg(mode == kRawScan ? msg::UsingRawScanEngine : msg::UsingDeepScanEngine));
    const RawUse raw(ctx);
    if (!raw.Ok()) return kScanFailed;
    DriveInfo& d = ctx.drive;
    if (!ProbeVolume(d, *ctx.raw) || d.SectorBytes == 0 || d.TotalSectors <= 0) return kScanFailed;
    ctx.Progress(0);

    FoundRecords records(ctx);
    records.Start();
    FatSide fat(ctx);
    if (mode == kRawScan)
        records.SetHandOn([&fat](const std::uint8_t* bytes, std::size_t length, std::int64_t sector) {
            fat.ExamineEntries(bytes, length, sector);
        });
    d.ClusterMarks.clear(); // grown as first clusters are marked
    const std::size_t first = ctx.catalogue.Count();
    const std::uint32_t dataStart = d.FatDataStart;
    bool ceiling = false;
    if (mode != kNtfsDeepScan) {
        fat.AnalyzeTables();
        // Nothing listed and no boot sector: a volume label found in the blocks may lower the
        // data start from here.
        if (ctx.catalogue.Count() == first && !d.Fat32Found && d.FatClusters > 0 &&
            d.FatClusters <= UINT32_MAX) {
            d.FatDataStart = static_cast<std::uint32_t>(d.FatClusters);
            ceiling = true;
        }
    }

    BlockLoop(ctx, mode, records, fat).Run();
    if (ceiling && d.FatDataStart == static_cast<std::uint32_t>(d.FatClusters)) d.FatDataStart = dataStart;
    if (!ctx.Stopped()) ReportShortSource(ctx);
    records.ReleaseSeen();

    ctx.Log(ctx.Msg(msg::BuildingVirtualFs));
    if (mode != kNtfsDeepScan) fat.Finish();
    records.AddOrphanFolders();
    ctx.Progress(0);
    const std::size_t end = ctx.catalogue.Count();
    const auto root = ctx.catalogue.InternFolder(RootFolder(d));
    int lastPercent = 0;
    for (std::size_t i = first; i < end; ++i) {
        const int percent = static_cast<int>((i - first) * 100 / (end - first));
        if (percent != lastPercent) {
            lastPercent = percent;
            ctx.Progress(percent);
        }
        FileInfo& file = ctx.catalogue.At(i);
        if (file.Source == kSourceRawFat) {
            if (file.RecordId < 0)
                file.RecordId = static_cast<std::int32_t>(std::min<std::int64_t>(
                    -std::int64_t{file.RecordId} + records.HighestRecord(), INT32_MAX));
            if (file.ParentId == 0) file.Folder = root;
            fat.FinishFile(file);
        } else if (file.Source == kSourceRawNtfs) {
            records.FinishFile(file);
        }
    }
    ctx.Progress(100);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    ctx.Log(ctx.Msg(msg::TotalScanTime) + " " + std::to_string(seconds / 60) + " min " +
            std::to_string(seconds % 60) + " sec");
    return kScanRan;
}

} // namespace dorvane
