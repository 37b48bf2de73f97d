#pragma once
// The detection loop: reads a drive in 8 MiB blocks, tests every 512-byte sector against
// the enabled detectors, measures what they recognise and hands each accepted file to
// the sink. Knows nothing of sessions or catalogues: the caller names and stores files.

#include "content/ContentCheck.h"
#include "smartscan/SmartRegistry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

struct CarvedFile {
    std::uint64_t location = 0; // device offset of the first byte
    std::uint64_t size = 0;
    std::int32_t typeId = 0; // the detector's type id; -7 for a file inside an NTFS record
    std::string_view extension;
    std::string_view name; // only for -7: the name found in the record
    CheckResult check;     // of its content, when the loop checks
};

class CarveSink {
  public:
    virtual ~CarveSink() = default;
    virtual void Carved(const CarvedFile& file) = 0;
    virtual bool StopRequested() { return false; }
    // Whole percent of the drive done; called only when it changes.
    virtual void Progress(int /*percent*/) {}
    // Once a second at most: files found so far.
    virtual void FilesFound(std::uint64_t /*count*/) {}
};

// Recognises a 1024-byte NTFS file record whose small file lives inside it.
class ResidentFileProbe {
  public:
    virtual ~ResidentFileProbe() = default;
    // True for a file record with resident data below 1024 bytes: name and size are set.
    virtual bool Probe(ByteReader record, std::string& name, std::uint64_t& size) = 0;
    // The file's bytes found by the last Probe that answered true; valid until the next.
    virtual ByteReader Data() const { return {}; }
};

struct CarveRange {
    std::uint64_t start = 0;  // partition start on the device
    std::uint64_t length = 0; // the drive's total bytes
    std::uint32_t clusterBytes = 512;
};

class CarveLoop {
  public:
    static constexpr std::size_t kBlockBytes = 0x800000;

    CarveLoop(const SmartRegistry& registry, CarveContext& cx) : registry_(registry), cx_(cx) {}
    void SetResidentFileProbe(ResidentFileProbe* probe) { probe_ = probe; }
    // Checks the content of every file carved before handing it on; without a checker
    // files stay unchecked.
    void SetContentChecker(ContentChecker* checker) { checker_ = checker; }

    // Scans range of device; returns the number of files handed to sink.
    std::uint64_t Run(SmartStream& device, const CarveRange& range, CarveSink& sink);

  private:
    CheckResult CheckContent(SmartStream& stream, const CarvedFile& file, ByteReader resident);

    const SmartRegistry& registry_;
    CarveContext& cx_;
    ResidentFileProbe* probe_ = nullptr;
    ContentChecker* checker_ = nullptr;
    std::vector<std::uint8_t> block_; // allocated by the first run, kept for the next
};

} // namespace dorvane
