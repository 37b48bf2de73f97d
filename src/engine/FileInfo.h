#pragma once
// One found file, as every analyser records it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dorvane {

// Which analyser made a record, and so which reader recovers it.
enum SourceKind : std::uint8_t {
    kSourceFat1216 = 1,
    kSourceFat32 = 2,
    kSourceNtfs = 3,
    kSourceRawFat = 4,
    kSourceRawNtfs = 5,
    kSourceCarved = 6,
};

// Condition codes below 0.
enum ConditionCode : std::int8_t {
    kConditionError = -1,
    kConditionCompressed = -2,
    kConditionEncrypted = -3,
    kConditionUnknown = -4,
};

using SharedText = std::shared_ptr<const std::string>;

// What a check of a file's content found: no check for its type or not checked yet,
// decoded whole, or damaged.
enum class ContentState : std::uint8_t { Unchecked, Verified, Damaged };

// Fields the view and the selection read for every record come first, so that a pass
// over a million records touches one or two cache lines of each.
struct FileInfo {
    std::string Name;
    std::int32_t ParentId = 0;
    std::uint16_t TypeIndex = 0;
    std::uint8_t DriveIndex = 0; // 255: the drive has gone
    std::uint8_t Source = 0;
    char DriveLetter = 0;
    std::int8_t Condition = 0;
    std::uint8_t Selected = 0;
    bool DataInRecord = false;
    bool Exists = false;
    bool Encrypted = false;
    bool RunsPending = false;
    ContentState Content = ContentState::Unchecked; // carved files by the scan, others at recovery
    std::int32_t RecordId = 0;
    std::int32_t AuxOffset = 0;
    std::int64_t Size = 0;
    std::int64_t Location = 0;
    double Created = 0;  // local time, days since 1899-12-30
    double Modified = 0; // local time
    std::int64_t AuxCluster = 0;
    std::int64_t RecordSector = -1;
    SharedText Folder; // "C:\Docs\Old\"; shared by the records of one folder
    // Folder and name as found on the disk, when a recycle bin's index gave the file back
    // its original ones; null otherwise.
    SharedText DiskPath;
    std::array<std::uint64_t, 4> Categories{};
    std::vector<std::int64_t> DataRecordRefs;
    SharedText ContentDamage; // what failed, as the user reads it (Damaged only)

    const std::string& FolderText() const {
        static const std::string kEmpty;
        return Folder ? *Folder : kEmpty;
    }
    bool InCategory(unsigned n) const { return n < 256 && (Categories[n / 64] >> (n % 64)) & 1; }
    void SetCategory(unsigned n) {
        if (n < 256) Categories[n / 64] |= std::uint64_t{1} << (n % 64);
    }
};

// A million records must stay near 200 MB before their names.
static_assert(sizeof(FileInfo) <= 208);

} // namespace dorvane
