#pragma once
// The MFT file record toolkit: fix-ups, the attribute walk, the name choice and the
// attribute list. Records are untrusted: every read is bounded to the record and to the
// attribute it belongs to, and every walk ends at the end of the record.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/ByteReader.h"
#include "ntfs/NtfsLayout.h"

namespace dorvane {

// Puts the update-sequence entries back at the end of every 512-byte stride. The replaced
// words are not compared: a torn record is repaired as far as it goes. Entries that would
// land outside the record are skipped.
void ApplyFixups(std::span<std::uint8_t> record);

// True when every 512-byte stride of the record (fix-ups not yet applied) ends with the
// update sequence number and the array covers them all: no stride is torn or overwritten.
bool FixupsMatch(const ByteReader& record);

// True when the buffer starts with "FILE".
bool IsFileRecord(const ByteReader& record);
std::uint16_t RecordFlags(const ByteReader& record);

// One attribute inside a record; reads are bounded to its total length.
class Attribute {
  public:
    Attribute() = default;
    Attribute(const ByteReader& bytes, std::size_t offset) : bytes_(bytes), offset_(offset) {}

    const ByteReader& Bytes() const { return bytes_; }
    std::size_t Offset() const { return offset_; } // within the record
    std::uint32_t Type() const { return bytes_.u32(ntfs::attr::kType) & 0xFFFF; }
    bool NonResident() const { return bytes_.u8(ntfs::attr::kNonResident) != 0; }
    std::uint8_t NameLength() const { return bytes_.u8(ntfs::attr::kNameLength); }
    // The attribute's name, UTF-16LE (empty when it has none or it does not fit).
    ByteReader Name() const;
    std::uint16_t Flags() const { return bytes_.u16(ntfs::attr::kFlags); }

    // Resident form.
    std::uint32_t ValueLength() const { return bytes_.u32(ntfs::attr::kValueLength); }
    // The value, clamped to the attribute (shorter than ValueLength when damaged).
    ByteReader Value() const;

    // Non-resident form.
    std::int64_t FirstVcn() const { return bytes_.i64(ntfs::attr::kFirstVcn); }
    std::int64_t LastVcn() const { return bytes_.i64(ntfs::attr::kLastVcn); }
    std::uint8_t CompressionUnit() const { return bytes_.u8(ntfs::attr::kCompressionUnit); }
    std::int64_t AllocatedSize() const { return bytes_.i64(ntfs::attr::kAllocatedSize); }
    std::int64_t DataSize() const { return bytes_.i64(ntfs::attr::kDataSize); }
    std::int64_t InitializedSize() const { return bytes_.i64(ntfs::attr::kInitializedSize); }
    // From the run-list offset to the end of the attribute.
    ByteReader RunList() const;

    // Size of the stream this attribute holds: data size, or value length when resident.
    std::int64_t StreamSize() const { return NonResident() ? DataSize() : ValueLength(); }

  private:
    ByteReader bytes_;
    std::size_t offset_ = 0;
};

// Walks a record's attributes in record order. The walk ends at the end marker, at a type
// that is not a multiple of 0x10 from 0x10 to 0x100, or at a length that does not fit.
class AttributeWalker {
  public:
    explicit AttributeWalker(const ByteReader& record);
    std::optional<Attribute> Next();

  private:
    ByteReader record_;
    std::size_t offset_ = 0;
    bool done_ = false;
};

// The first unnamed attribute of this type at record offset from or later; pass the last
// one's Offset() + 1 for the next. Named attributes (alternate streams) are never returned.
std::optional<Attribute> FindAttribute(const ByteReader& record, std::uint32_t type, std::size_t from = 0);

// The name a file is listed under.
struct FileNameChoice {
    ByteReader Name; // UTF-16LE characters
    std::uint32_t Parent = 0;
    std::uint8_t Namespace = 0;
};

// Of the record's unnamed $FILE_NAME values with namespace 0..3, the one with the smallest
// namespace (first in record order on ties). False when there is none.
bool ChooseFileName(const ByteReader& record, FileNameChoice& out);

// One entry of an $ATTRIBUTE_LIST value.
struct AttributeListEntry {
    std::uint32_t Type = 0;
    std::uint8_t NameLength = 0;
    ByteReader Name; // UTF-16LE, empty when it does not fit the entry
    std::int64_t FirstVcn = 0;
    std::uint32_t Record = 0; // low 32 bits of the file reference
};

// Visits the entries in order, stepping by each entry's length; ends at type 0xFFFFFFFF,
// a length of 0 or an entry that does not fit. visit returns false to stop.
template <class Visit>
void ForEachListEntry(const ByteReader& value, Visit&& visit) {
    using namespace ntfs::attrlist;
    std::uint64_t off = 0;
    while (value.has(off, kMinEntry)) {
        AttributeListEntry e;
        e.Type = value.u32(off + kType);
        const std::uint16_t length = value.u16(off + kLength);
        if (e.Type == kEndType || length == 0) return;
        e.NameLength = value.u8(off + kNameLength);
        const ByteReader entry = value.sub(off, length);
        e.Name = entry.has(value.u8(off + kNameOffset), std::uint64_t{e.NameLength} * 2)
                     ? entry.sub(value.u8(off + kNameOffset), std::uint64_t{e.NameLength} * 2)
                     : ByteReader();
        e.FirstVcn = value.i64(off + kFirstVcn);
        e.Record = value.u32(off + kRecord);
        if (!visit(e)) return;
        off += length;
    }
}

} // namespace dorvane
