#include "clusterscan/FatSide.h"

#include "base/CheckedMath.h"
#include "engine/FileInfo.h"
#include "engine/HeaderCheck.h"
#include "engine/ScanContext.h"
#include "fat/RawFatTable.h"
#include "fat/RawFatVolume.h"

namespace dorvane {

FatSide::FatSide(ScanContext& ctx) : ctx_(ctx), entries_(FatEntryScan::Begin(ctx)) {}

void FatSide::AnalyzeTables() {
    if (ctx_.drive.Fat32Found) LoadRawFatTables(ctx_);
    AnalyzeFat32Tables(ctx_);
}

std::size_t FatSide::ExamineEntries(const std::uint8_t* bytes, std::size_t length, std::int64_t startSector) {
    const std::size_t before = entries_.found;
    ExamineFatEntries(ctx_, entries_, bytes, length, startSector);
    return entries_.found - before;
}

void FatSide::FinishFile(FileInfo& file) {
    if (!ctx_.settings.checkFileHeaders || !ctx_.raw || !ctx_.raw->IsOpen()) return;
    const DriveInfo& d = ctx_.drive;
    const std::int64_t clusterBytes =
        SaturatingMul(std::int64_t{d.FatSectorsPerCluster}, std::int64_t{d.SectorBytes});
    if (clusterBytes <= 0 || clusterBytes > (1 << 20) || file.Location < 2) return;
    const auto sector = CheckedAdd(SaturatingMul(file.Location - 2, std::int64_t{d.FatSectorsPerCluster}),
                                   std::int64_t{d.FatDataStart});
    cluster_.resize(static_cast<std::size_t>(clusterBytes));
    const RawResult r = sector ? ctx_.raw->RawReadAt(d, cluster_.data(), cluster_.size(),
                                                     SaturatingMul(*sector, std::int64_t{d.SectorBytes}))
                               : RawResult{};
    if (!r.ok || r.bytes < cluster_.size()) {
        file.Condition = 0;
        return;
    }
    const std::string ext = CheckedPictureExtension(file.Name);
    if (!ext.empty() && ctx_.recognise && !ctx_.recognise(cluster_.data(), cluster_.size(), ext))
        file.Condition = 0;
}

} // namespace dorvane
