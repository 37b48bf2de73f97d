#pragma once
// DeepScan and RawScan: the whole volume (or a stretch of a disk) read block by block,
// with MFT records and FAT entries recognised wherever they lie, whatever the file system
// now says.

#include <cstdint>

#include "engine/ScanResult.h"

namespace dorvane {

class ScanContext;

enum ClusterScanMode : int {
    kRawScan = 0,       // NTFS records and FAT entries
    kFat32DeepScan = 1, // FAT entries only
    kNtfsDeepScan = 2,  // NTFS records only
};

// How far the scan may jump over empty stretches, from the "tune" setting.
struct ClusterScanTuning {
    std::int64_t StepBlocks = 0; // 0: every block is read
    std::int64_t Tolerated = 0;  // empty blocks in a row before jumping
};
ClusterScanTuning TuningFor(int tune);

// The analyser: kScanRan when the scan ran (what a failed read cut short is kept),
// kScanFailed when the drive's bytes could not be had.
ScanResult ClusterScan(ScanContext& ctx, int mode);

} // namespace dorvane
