#pragma once
// Offsets and codes of the NTFS on-disk structures this engine reads. Layout only: the
// parsing lives beside each structure's reader, and every read goes through ByteReader.

#include <cstdint>

#include "volume/BootSectorLayout.h"

namespace dorvane::ntfs {

// The boot sector's offsets are those of volume/BootSectorLayout.h.
inline constexpr std::uint32_t kBootSectorBytes = bootsector::kBytes;
// Fix-ups always step by 512 bytes, whatever the volume's sector size.
inline constexpr std::uint32_t kFixupStride = 512;
// Records are fetched in units of this many MFT clusters at most (the record cache).
inline constexpr std::int64_t kCacheBlockClusters = 16384;
// One compression unit of NTFS-compressed data, in clusters.
inline constexpr std::int64_t kCompressionUnitClusters = 16;
// Folder paths name at most this many folders under the root.
inline constexpr int kMaxFolderDepth = 20;
// The root folder's record; smaller numbers are system files.
inline constexpr std::uint32_t kRootRecord = 5;
// The $Bitmap file (cluster allocation of the volume).
inline constexpr std::uint32_t kVolumeBitmapRecord = 6;
// Records 0 ($MFT) to 3 ($Volume) have a second copy in $MFTMirr.
inline constexpr std::uint32_t kMirroredRecords = 4;

namespace record {
inline constexpr unsigned kSignature = 0x00; // "FILE"
inline constexpr unsigned kUsaOffset = 0x04;
inline constexpr unsigned kUsaCount = 0x06;
inline constexpr unsigned kFirstAttribute = 0x14;
inline constexpr unsigned kFlags = 0x16;
inline constexpr unsigned kBaseRecord = 0x20; // extension records: low 32 bits name the base
inline constexpr std::uint16_t kFlagInUse = 0x0001;
inline constexpr std::uint16_t kFlagDirectory = 0x0002;
inline constexpr std::uint32_t kSignatureValue = 0x454C4946; // "FILE" read little-endian
} // namespace record

namespace attr {
inline constexpr unsigned kType = 0x00;
inline constexpr unsigned kLength = 0x04;
inline constexpr unsigned kNonResident = 0x08;
inline constexpr unsigned kNameLength = 0x09;
inline constexpr unsigned kNameOffset = 0x0A;
inline constexpr unsigned kFlags = 0x0C;
// Resident form.
inline constexpr unsigned kValueLength = 0x10;
inline constexpr unsigned kValueOffset = 0x14;
// Non-resident form.
inline constexpr unsigned kFirstVcn = 0x10;
inline constexpr unsigned kLastVcn = 0x18;
inline constexpr unsigned kRunListOffset = 0x20;
inline constexpr unsigned kCompressionUnit = 0x22;
inline constexpr unsigned kAllocatedSize = 0x28;
inline constexpr unsigned kDataSize = 0x30;
inline constexpr unsigned kInitializedSize = 0x38;
// Smallest header that holds the fields above for either form.
inline constexpr unsigned kMinResidentHeader = 0x18;
inline constexpr unsigned kMinNonResidentHeader = 0x38;
inline constexpr std::uint16_t kFlagCompressed = 0x00FF; // compression method bits
inline constexpr std::uint16_t kFlagEncrypted = 0x4000;
inline constexpr std::uint16_t kFlagSparse = 0x8000;
} // namespace attr

enum AttributeType : std::uint32_t {
    kStandardInformation = 0x10,
    kAttributeList = 0x20,
    kFileName = 0x30,
    kData = 0x80,
    kBitmap = 0xB0,
    kLoggedUtilityStream = 0x100,
    kEndMarker = 0xFFFF, // compared on the low 16 bits
};

namespace stdinfo {
inline constexpr unsigned kCreated = 0x00;
inline constexpr unsigned kModified = 0x08;
inline constexpr unsigned kMinLength = 0x10;
} // namespace stdinfo

namespace filename {
inline constexpr unsigned kParent = 0x00; // low 32 bits: record number
inline constexpr unsigned kNameLength = 0x40;
inline constexpr unsigned kNamespace = 0x41;
inline constexpr unsigned kName = 0x42;
inline constexpr std::uint8_t kLastNamespace = 3; // 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS
} // namespace filename

namespace attrlist {
inline constexpr unsigned kType = 0x00;
inline constexpr unsigned kLength = 0x04;
inline constexpr unsigned kNameLength = 0x06;
inline constexpr unsigned kNameOffset = 0x07;
inline constexpr unsigned kFirstVcn = 0x08;
inline constexpr unsigned kRecord = 0x10; // low 32 bits: record number
inline constexpr unsigned kMinEntry = 0x18;
inline constexpr std::uint32_t kEndType = 0xFFFFFFFF;
} // namespace attrlist

} // namespace dorvane::ntfs
