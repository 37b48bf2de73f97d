#pragma once
// The SmartScan analyser: carves the drive of a scan context with the detectors the
// settings' type mask selects, records each file as a carved found file ("00000042.JPG"),
// and the reader that copies a carved file back for recovery and preview.

#include <functional>
#include <memory>

#include "base/ReadResult.h"
#include "engine/AllocationMap.h"
#include "engine/DataSink.h"
#include "engine/ScanResult.h"
#include "smartscan/CarveLoop.h"

namespace dorvane {

class ScanContext;
struct FileInfo;

// What the file-system layers lend the scan; an empty hook is a question nobody answers.
struct SmartScanHooks {
    // The allocation of ctx's drive where its file system can tell (unknown otherwise).
    std::function<AllocationMap(ScanContext&)> allocation;
    // A recogniser of NTFS file records that hold a small file (one per run or read).
    std::function<std::unique_ptr<ResidentFileProbe>()> residentProbe;
};

// The nineteen standard detectors, all enabled; each run copies it and applies its mask.
const SmartRegistry& StandardRegistry();

// Carves ctx's drive; kScanRan when it ran (also when stopped), kScanFailed when it ended
// by an error.
ScanResult SmartScan(ScanContext& ctx, const SmartScanHooks& hooks);

// The data reader of carved files (source 6): kReadOk copied, kReadStopped,
// kReadVolumeError not readable (what could be read is written, unreadable sectors as
// zeros), kReadWriteFailed the sink took no more, kReadDiskOpen no drive bytes.
ReadResult CopyCarvedData(ScanContext& ctx, const FileInfo& file, DataSink& sink,
                          const SmartScanHooks& hooks);

} // namespace dorvane
