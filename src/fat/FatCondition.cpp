#include "fat/FatCondition.h"

#include <algorithm>

#include "base/MessageIds.h"

#include "engine/HeaderCheck.h"
#include "engine/ScanContext.h"
#include "fat/FatVolume.h"

namespace dorvane {

namespace {
constexpr std::uint32_t kNotNoted = 0xFFFFFFFFu;
}

std::uint64_t NeededClusters(std::int64_t size, std::uint32_t clusterBytes) {
    if (size <= 0 || clusterBytes == 0) return 0;
    const std::uint64_t s = static_cast<std::uint64_t>(size);
    return s / clusterBytes + (s % clusterBytes ? 1 : 0);
}

FatConditionRater::FatConditionRater(ScanContext& ctx, FatVolume* volume, std::uint32_t clusterBytes)
    : ctx_(ctx), volume_(volume), clusterBytes_(clusterBytes) {}

bool FatConditionRater::SizeIsDamage(std::int64_t size) const {
    return volume_ && size > volume_->DataBytes();
}

bool FatConditionRater::Available(std::uint64_t cluster, std::uint32_t bytes) {
    // Clusters outside the data area, or past the end of a cut image, hold nothing of any file.
    if (!volume_ || !volume_->Holds(cluster, bytes)) return false;
    // Only a free entry is available: an end-of-chain value is the last cluster of a
    // live file (a one-cluster file most often), whose bytes are no longer ours.
    return volume_->NextCluster(static_cast<std::uint32_t>(cluster), false) == 0;
}

void FatConditionRater::NoteFirstPass(std::uint32_t owner, std::uint64_t start, std::uint32_t walked,
                                      double created, std::uint8_t hundredths) {
    if (base_ == SIZE_MAX) base_ = owner;
    if (owner < base_) return;
    const std::size_t at = owner - base_;
    if (walked_.size() <= at) walked_.resize(at + 1, kNotNoted);
    walked_[at] = walked;
    if (walked >= 1) claims_.Add(static_cast<std::int64_t>(start), walked, owner, created, hundredths);
}

bool FatConditionRater::HeaderRefused(std::uint32_t start, std::string_view fileName, std::int64_t size) {
    if (!ctx_.recognise || !volume_) return false;
    const std::string ext = CheckedPictureExtension(fileName);
    if (ext.empty()) return false;
    // A camera JPEG names its frame size only after the EXIF thumbnail, well past one
    // cluster: read as far as that, within the file.
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size, kHeaderCheckBytes));
    header_.assign(std::max<std::size_t>(want, 1), 0);
    const std::size_t got =
        volume_->Read(header_.data(), static_cast<std::uint32_t>(want), volume_->ClusterOffset(start));
    return !ctx_.recognise(header_.data(), got, ext);
}

std::uint64_t FatConditionRater::ReadableClusters(std::uint64_t start, std::int64_t size) {
    const std::uint64_t n = NeededClusters(size, clusterBytes_);
    if (!volume_) return n;
    cluster_.resize(clusterBytes_);
    std::uint64_t readable = 0;
    std::int64_t left = size;
    for (std::uint64_t c = start; left > 0 && !ctx_.Stopped(); ++c) {
        const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(left, clusterBytes_));
        if (volume_->Holds(c, want) &&
            volume_->Read(cluster_.data(), want, volume_->ClusterOffset(c)) == want)
            ++readable;
        left -= want;
    }
    return ctx_.Stopped() ? n : readable;
}

int FatConditionRater::FirstConditionPass(std::uint32_t start, std::uint32_t owner, std::string_view fileName,
                                          std::uint8_t hundredths, double created, std::int64_t size) {
    if (size <= 0) return 100;
    // No file holds more than the data area: the entry is damaged, and its clusters are
    // claimed for no one.
    if (SizeIsDamage(size)) {
        NoteFirstPass(owner, start, 0, created, hundredths);
        return 0;
    }
    const std::uint64_t n = NeededClusters(size, clusterBytes_);
    const auto lastBytes =
        static_cast<std::uint32_t>(size - static_cast<std::int64_t>(n - 1) * clusterBytes_);
    std::uint32_t count = 0;
    for (std::uint64_t c = start; count < n && !ctx_.Stopped(); ++c) {
        if (!Available(c, count + 1 == n ? lastBytes : clusterBytes_)) break;
        ++count;
    }
    NoteFirstPass(owner, start, count, created, hundredths);
    int result = static_cast<int>(count * 100 / n);
    if (result == 100 && ctx_.settings.checkFileHeaders && HeaderRefused(start, fileName, size)) result = 0;
    return result;
}

void FatConditionRater::SecondConditionPass(std::size_t first, std::size_t end) {
    ctx_.Log(ctx_.Msg(msg::Analyzing));
    claims_.Sort();
    Catalogue& cat = ctx_.catalogue;
    end = std::min(end, cat.Count());
    for (std::size_t i = first; i < end; ++i) {
        if (i % 100 == 0)
            ctx_.Progress(static_cast<int>(std::min<std::size_t>(100, (i - first) * 100 / (end - first))));
        if (ctx_.Stopped()) break;
        FileInfo& f = cat.At(i);
        if (f.Size == 0) {
            f.Condition = 100;
            continue;
        }
        if (f.Condition == 0) continue;
        const std::size_t at = i - (base_ == SIZE_MAX ? i : base_);
        if (base_ == SIZE_MAX || i < base_ || at >= walked_.size() || walked_[at] == kNotNoted) continue;
        const std::uint64_t n = NeededClusters(f.Size, clusterBytes_);
        const auto j = static_cast<std::uint64_t>(
            claims_.OwnedCount(static_cast<std::uint32_t>(i), f.Location, walked_[at]));
        std::uint64_t condition = std::min<std::uint64_t>(100, n ? j * 100 / n : 100);
        // Only bytes that can still be read are excellent. Reading a file back costs as
        // much as recovering it, so it is done once the device has failed a read.
        if (condition == 100 && volume_ && volume_->MetUnreadableSectors())
            condition = ReadableClusters(static_cast<std::uint64_t>(f.Location), f.Size) * 100 / n;
        f.Condition = static_cast<std::int8_t>(condition);
    }
}

} // namespace dorvane
