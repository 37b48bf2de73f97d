/*
 * Builds the stock set: NTFS and FAT scans, plus readers where both FAT source kinds share one
 * reader. Sources left unregistered make Read answer kReadUnsupported.
 */
#include "core/DefaultAnalysers.h"

#include "core/FileInfo.h"
#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsExtract.h"

namespace dorvane {

AnalyserSet DefaultAnalysers() {
    AnalyserSet set;
    set.NtfsDefault = NtfsDefaultScan;
    set.FatDefault = FatDefaultScan;
    return set;
}

DataReaders DefaultReaders() {
    DataReaders readers;
    readers.Register(kSourceFat1216, ReadFatFileData);
    readers.Register(kSourceFat32, ReadFatFileData);
    readers.Register(kSourceNtfs, ReadNtfsFileData);
    return readers;
}

} // namespace dorvane
