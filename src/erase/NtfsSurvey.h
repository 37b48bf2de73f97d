#pragma once
// What cleaning an NTFS volume needs to know before it writes anything, from one pass
// over the whole MFT that writes nothing: the bitmaps, the folders' $I30 index streams,
// the log file, and that the volume holds together (every in-use record whole, every
// cluster a live record uses marked in use, no free record that claims to be in use).

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "erase/NtfsRecordBytes.h"
#include "ntfs/RunMap.h"

namespace dorvane {

class Attribute;
class ByteSource;
class NtfsVolume;

// The MFT's records as they lie on the volume (fix-ups not applied), read a chunk at a time.
class MftRecords {
  public:
    MftRecords(NtfsVolume& volume, ByteSource& io);
    std::uint32_t Count() const { return count_; }
    std::uint32_t RecordBytes() const { return recordBytes_; }
    // Records [first, first + n) into out; false when a part lies nowhere or did not read.
    bool Read(std::uint32_t first, std::uint32_t n, std::vector<std::uint8_t>& out);
    // Where record n lies on the volume.
    bool Where(std::uint32_t n, std::vector<VolumeExtent>& out) const;

  private:
    NtfsVolume& volume_;
    ByteSource& io_;
    std::uint32_t count_;
    std::uint32_t recordBytes_;
};

// One folder's file-name index stored outside its record.
struct FolderIndex {
    std::uint32_t blockBytes = 0;
    RunMap runs;
    std::int64_t allocated = 0;
    std::int64_t dataSize = 0;
    std::vector<std::uint8_t> bitmap; // bit b set: block b in use
    bool hasAllocation = false;
};

struct NtfsSurvey {
    std::vector<std::uint8_t> mftBitmap;
    std::vector<std::uint8_t> volumeBitmap;
    std::map<std::uint32_t, FolderIndex> folders; // by the folder's base record
    RunMap logFile;
    std::int64_t logFileBytes = 0;
    std::uint16_t usaOffset = 0x30; // of the records this volume writes
    std::int64_t recordsToClean = 0;
};

// The survey, or nullopt with the reason in problem. Stops early (nullopt, empty problem)
// when running clears.
std::optional<NtfsSurvey> SurveyNtfs(NtfsVolume& volume, MftRecords& records,
                                     const std::atomic<bool>& running, std::string& problem);

// Whether raw record n is already the clean free record it would become.
bool IsCleanFreeRecord(std::span<const std::uint8_t> raw, std::uint32_t n, std::uint16_t usaOffset);
// The clean free record that raw record n becomes.
std::vector<std::uint8_t> CleanedRecord(std::span<const std::uint8_t> raw, std::uint32_t n,
                                        std::uint16_t usaOffset);

// Whether attribute name (at the attribute's name offset) is "$I30".
bool IsFolderIndexAttribute(const Attribute& a);

} // namespace dorvane
