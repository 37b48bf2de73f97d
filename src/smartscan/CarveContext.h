#pragma once
// What one carving run lends its detectors: the stop request and the "still working"
// status, the setting that lets live files be carved, the read buffers (allocated once
// per run, so no sector or candidate allocates) and the package caches that the three
// OOXML and the three OpenDocument detectors share.

#include "smartscan/SmartStream.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace dorvane {

// How the detectors reach the scan around them.
class CarveObserver {
  public:
    virtual ~CarveObserver() = default;
    virtual bool StopRequested() { return false; }
    // A detector has worked on one candidate for 5 s, and again every 5 s after:
    // the status line shows "Analyzing file structure. Please be patient ...".
    virtual void LongAnalysis() {}
};

// The end-of-central-directory lookup of a package, kept for the stream and position it
// was made for. All three zero: no package there.
struct PackageCacheEntry {
    std::uint64_t streamId = 0;
    std::uint64_t position = 0;
    bool valid = false;
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
    std::uint64_t packageSize = 0;
};

class CarveContext {
  public:
    static constexpr std::size_t kChunk = 0x400000; // 4 MiB, the detectors' read size

    explicit CarveContext(CarveObserver* observer = nullptr, bool detectExisting = false);

    // "Detect existing files": when off, a measure gives up where live files lie.
    bool detectExisting;

    bool StopRequested() const { return observer_ && observer_->StopRequested(); }
    // True when the measure must give up at this device offset.
    bool AllocationStop(SmartStream& stream, std::uint64_t offset) const {
        return !detectExisting && stream.IsAllocated(offset);
    }

    // Starts the 5 s status clock for one candidate; Tick reports when it has run out.
    void BeginCandidate();
    void Tick();

    // Scratch for reads: primary for the main chunk of a measure, secondary for what it
    // reads beside it. Both hold kChunk plus a sector.
    std::span<std::uint8_t> Primary() { return primary_; }
    std::span<std::uint8_t> Secondary() { return secondary_; }

    // Compound-file table sectors of the current candidate, and a sorted copy.
    std::vector<std::uint32_t> tableSectors;
    std::vector<std::uint32_t> sortedSectors;
    // The TIFF walk's work list of directories.
    std::vector<std::uint64_t> tiffDirectories;

    PackageCacheEntry officeOpenXml;
    PackageCacheEntry openDocument;

  private:
    CarveObserver* observer_;
    std::chrono::steady_clock::time_point nextStatus_{};
    std::vector<std::uint8_t> primary_;
    std::vector<std::uint8_t> secondary_;
};

} // namespace dorvane
