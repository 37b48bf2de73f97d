/*
 * Decides whether a raw source has shown damage and, if it has, rereads the newly found files
 * rated 100, rating each one by the share of its bytes the reader placed from disk.
 * SourceShowedDamage checks the open raw reader for failed reads and compares the device length
 * past the region start with the volume extent taken from the drive's boot fields.
 * ReadBackOnDamagedSource reads each candidate through DataReaders into a PlacedBytes sink, which
 * drops the data and sums the lengths of the placed runs.
 */
#include "app/DamagedSourceReadBack.h"

#include <algorithm>

#include "base/CheckedMath.h"
#include "base/MessageIds.h"
#include "base/ReadResult.h"
#include "engine/DataSink.h"
#include "engine/FileInfo.h"

namespace dorvane {

namespace {

// Takes a file's bytes without keeping them; counts those the reader read whole from the
// disk.
class PlacedBytes final : public DataSink {
  public:
    // Write always succeeds, so the reader goes on to the end; the byte count saturates instead of
    // wrapping.
    bool Write(const void* /*data*/, std::size_t n) override {
        written_ = SaturatingAdd(written_, static_cast<std::int64_t>(n));
        return true;
    }
    std::int64_t Written() const override { return written_; }
    void Placed(const ByteRun& run) override {
        // A negative run length counts as 0.
        placed_ = SaturatingAdd(placed_, std::max<std::int64_t>(run.length, 0));
    }
    std::int64_t PlacedCount() const { return placed_; }

  private:
    std::int64_t written_ = 0;
    std::int64_t placed_ = 0;
};

// Results that say nothing about the source's bytes: the rating stands.
bool SaysNothingOfTheBytes(ReadResult code) {
    // For these codes the condition is left as it is.
    return code == kReadOk || code == kReadStopped || code == kReadUnsupported || code == kReadEncrypted ||
           code == kReadEfsRawSaved || code == kReadCompressionUnsupported;
}

// Bytes from the region's start that the volume the probe found spans.
std::int64_t VolumeExtent(const DriveInfo& d) {
    const std::int64_t sector = d.SectorBytes;
    // The extent is the largest of TotalSectors × sector, the NTFS clusters × sectors per cluster
    // × sector, and (FAT data start + clusters × sectors per cluster) × sector. With 512-byte
    // sectors, 1000 total sectors, a FAT data start of 100 and 1000 one-sector clusters, it is
    // max(512000, 563200) = 563200.
    std::int64_t extent = SaturatingMul(d.TotalSectors, sector);
    if (d.FsType == 3)
        extent = std::max(
            extent,
            SaturatingMul(SaturatingMul(d.NtfsClusters, std::int64_t{d.NtfsSectorsPerCluster}), sector));
    if (d.Fat32Found) {
        const std::int64_t clusters = SaturatingMul(d.FatClusters, std::int64_t{d.FatSectorsPerCluster});
        extent =
            std::max(extent, SaturatingMul(SaturatingAdd(std::int64_t{d.FatDataStart}, clusters), sector));
    }
    return extent;
}

} // namespace

bool SourceShowedDamage(const ScanContext& ctx) {
    // With no open raw reader there is nothing to judge, so no damage is reported.
    if (!ctx.raw || !ctx.raw->IsOpen()) return false;
    if (ctx.raw->FailedReads() > 0) return true;
    const std::int64_t length = ctx.raw->DeviceLength();
    // A length of 0 or less counts as unknown. With length 1,000,000, RegionStart 100,000 and an
    // extent of 950,000, 900,000 < 950,000 means damage.
    return length > 0 && length - ctx.drive.RegionStart < VolumeExtent(ctx.drive);
}

void ReadBackOnDamagedSource(ScanContext& ctx, const DataReaders& readers, std::size_t first) {
    if (!SourceShowedDamage(ctx)) return;
    const std::size_t end = ctx.catalogue.Count();
    if (first >= end) return;
    ctx.Log(ctx.Msg(msg::Analyzing));
    for (std::size_t i = first; i < end && !ctx.Stopped(); ++i) {
        // Progress is reported every 64 records as a percentage of the range; with first 0 and end
        // 1000, i = 640 gives 64.
        if ((i - first) % 64 == 0)
            ctx.Progress(static_cast<int>(std::min<std::size_t>((i - first) * 100 / (end - first), 100)));
        FileInfo& file = ctx.catalogue.At(i);
        // The size > 0 test also keeps the division below from dividing by zero.
        if (file.Condition != 100 || file.Size <= 0) continue;
        PlacedBytes sink;
        const ReadResult code = readers.Read(ctx, file, sink, true);
        if (SaysNothingOfTheBytes(code)) continue;
        // The share is rounded down, and the condition is capped at 99, so a read back that gives
        // an informative code never keeps 100. With size 1000 and 995 placed, the share is 99;
        // with 1200 placed, the count is capped to 1000 and the condition still ends at 99.
        const std::int64_t share = std::min<std::int64_t>(sink.PlacedCount(), file.Size) * 100 / file.Size;
        file.Condition = static_cast<std::int8_t>(std::min<std::int64_t>(share, 99));
    }
}

} // namespace dorvane
