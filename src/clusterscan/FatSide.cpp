#include "clusterscan/FatSide.h"

#include "engine/FileInfo.h"
#include "engine/ScanContext.h"

namespace dorvane {

// TODO(lead): the FAT32 table analysis, entry recognition and their header check come
// with the fat layer's raw side; until then the cluster scan finds NTFS records only.
void FatSide::AnalyzeTables() {}

std::size_t FatSide::ExamineEntries(const std::uint8_t* /*bytes*/, std::size_t /*length*/,
                                    std::int64_t /*startSector*/) {
    return 0;
}

void FatSide::FinishFile(FileInfo& /*file*/) {}

} // namespace dorvane
