#include "app/Analysers.h"

#include "clusterscan/ClusterScan.h"
#include "engine/FileInfo.h"
#include "engine/HeaderCheck.h"
#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "fat/RawFatData.h"
#include "ntfs/FoundRecords.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsExtract.h"
#include "ntfs/NtfsVolumeQueries.h"
#include "view/PreviewMethods.h"

namespace dorvane {

AnalyserSet DefaultAnalysers() {
    AnalyserSet set;
    set.NtfsDefault = NtfsDefaultScan;
    set.FatDefault = FatDefaultScan;
    set.ClusterScan = ClusterScan;
    return set;
}

DataReaders DefaultReaders() {
    DataReaders readers;
    readers.Register(kSourceFat1216, ReadFatFileData);
    readers.Register(kSourceFat32, ReadFatFileData);
    readers.Register(kSourceNtfs, ReadNtfsFileData);
    readers.Register(kSourceRawFat, CopyRawFatFileData);
    readers.Register(kSourceRawNtfs, ReadFoundRecordData);
    return readers;
}

void RegisterVolumeQueries(DriveSources& sources) {
    sources.NtfsFreeClusters = NtfsFreeClusters;
}

} // namespace dorvane

namespace dorvane {

HeaderCheck DefaultHeaderCheck() {
    return RecogniseImageHeader;
}

} // namespace dorvane
