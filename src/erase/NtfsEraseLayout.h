#pragma once
// Offsets and codes of the NTFS structures that secure erase rewrites or checks beyond
// those the readers use (ntfs/NtfsLayout.h): record headers as written, folder indexes,
// the volume information and the log file's restart page.

#include <cstdint>

namespace dorvane::ntfs_erase {

// Records below this number are the system's own (mkntfs and every Windows keep them).
inline constexpr std::uint32_t kFirstUserRecord = 24;
// Records 0..3 have a copy in $MFTMirr that must stay equal to them.
inline constexpr std::uint32_t kMirroredRecords = 4;
inline constexpr std::uint32_t kVolumeRecord = 3;
inline constexpr std::uint32_t kLogFileRecord = 2;

namespace record {
inline constexpr unsigned kLsn = 0x08;
inline constexpr unsigned kSequence = 0x10;
inline constexpr unsigned kLinkCount = 0x12;
inline constexpr unsigned kBytesInUse = 0x18;
inline constexpr unsigned kBytesAllocated = 0x1C;
inline constexpr unsigned kNextAttributeId = 0x28;
inline constexpr unsigned kRecordNumber = 0x2C; // NTFS 3.1 records, whose array starts at 0x30
inline constexpr unsigned kUsaOffset31 = 0x30;
inline constexpr unsigned kUsaOffset30 = 0x2A;
inline constexpr std::uint32_t kEndMarker = 0xFFFFFFFF;
} // namespace record

namespace attr {
inline constexpr unsigned kNameOffset = 0x0A;
inline constexpr std::uint32_t kVolumeInformation = 0x70;
inline constexpr std::uint32_t kIndexRoot = 0x90;
inline constexpr std::uint32_t kIndexAllocation = 0xA0;
inline constexpr std::uint32_t kBitmap = 0xB0;
} // namespace attr

// The name of a folder's file-name index: "$I30" in UTF-16LE.
inline constexpr char16_t kFolderIndexName[] = u"$I30";

namespace volinfo {
inline constexpr unsigned kFlags = 0x0A;
inline constexpr std::uint16_t kDirty = 0x0001;
} // namespace volinfo

// $INDEX_ROOT value: the block size, then an index header.
namespace indexroot {
inline constexpr unsigned kBlockBytes = 0x08;
inline constexpr unsigned kHeader = 0x10;
} // namespace indexroot

// Index header (in $INDEX_ROOT at 0x10, in an index block at 0x18): offsets from itself.
namespace indexheader {
inline constexpr unsigned kEntriesOffset = 0x00;
inline constexpr unsigned kIndexLength = 0x04;
inline constexpr unsigned kAllocatedSize = 0x08;
inline constexpr unsigned kBytes = 0x10;
} // namespace indexheader

namespace indexblock {
inline constexpr std::uint32_t kSignature = 0x58444E49; // "INDX" read little-endian
inline constexpr unsigned kHeader = 0x18;
} // namespace indexblock

// $LogFile's first restart page and its restart area.
namespace logfile {
inline constexpr std::uint32_t kRestartSignature = 0x52545352; // "RSTR"
inline constexpr unsigned kRestartAreaOffset = 0x18;
inline constexpr unsigned kClientInUseList = 0x0C; // in the restart area
inline constexpr unsigned kAreaFlags = 0x0E;
inline constexpr std::uint16_t kNoClient = 0xFFFF;
inline constexpr std::uint16_t kVolumeIsClean = 0x0002;
inline constexpr std::uint32_t kPageBytes = 4096;
} // namespace logfile

} // namespace dorvane::ntfs_erase
