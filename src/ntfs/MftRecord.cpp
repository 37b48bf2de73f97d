/*
 * Reads MFT file records held in byte buffers. The update-sequence fix-ups are checked or restored
 * on the raw record, then AttributeWalker steps from the first-attribute offset through the
 * attributes, and FindAttribute and ChooseFileName are built on that walk. Until fix-ups are
 * applied, the last two bytes of each stride hold the sequence number instead of record data.
 */
#include "ntfs/MftRecord.h"

namespace dorvane {

using namespace ntfs;

void ApplyFixups(std::span<std::uint8_t> record) {
    const ByteReader r(record);
    const std::uint32_t usa = r.u16(record::kUsaOffset);
    const std::uint32_t count = r.u16(record::kUsaCount);
    // Entry 0 is the sequence number itself, and entry i belongs to the last two bytes of stride
    // i. Example: a 1,024-byte record with count 3 gets entries 1 and 2 written at bytes 510 and
    // 1022.
    for (std::uint32_t i = 1; i < count; ++i) {
        const std::uint64_t from = usa + 2ull * i;
        const std::uint64_t to = std::uint64_t{kFixupStride} * i - 2;
        if (!r.has(to, 2)) break; // later strides lie further out
        if (!r.has(from, 2)) break;
        const std::uint8_t lo = record[from];
        const std::uint8_t hi = record[from + 1];
        record[to] = lo;
        record[to + 1] = hi;
    }
}

bool FixupsMatch(const ByteReader& record) {
    const std::uint32_t usa = record.u16(record::kUsaOffset);
    const std::uint64_t count = record.u16(record::kUsaCount);
    const std::uint64_t strides = record.size() / kFixupStride;
    // A 1,024-byte record has 2 strides and needs a count of exactly 3. Any other count, or an
    // array running past the record, fails.
    if (strides == 0 || count != strides + 1 || !record.has(usa, 2 * count)) return false;
    const std::uint16_t usn = record.u16(usa);
    for (std::uint64_t i = 1; i <= strides; ++i)
        if (record.u16(kFixupStride * i - 2) != usn) return false;
    return true;
}

bool IsFileRecord(const ByteReader& record) {
    return record.has(0, 4) && record.u32(record::kSignature) == record::kSignatureValue;
}

std::uint16_t RecordFlags(const ByteReader& record) {
    return record.u16(record::kFlags);
}

ByteReader Attribute::Value() const {
    const std::uint16_t off = bytes_.u16(attr::kValueOffset);
    return bytes_.sub(off, ValueLength());
}

ByteReader Attribute::Name() const {
    const std::uint16_t off = bytes_.u16(attr::kNameOffset);
    const std::uint64_t bytes = std::uint64_t{NameLength()} * 2;
    return bytes_.has(off, bytes) ? bytes_.sub(off, bytes) : ByteReader();
}

ByteReader Attribute::RunList() const {
    const std::uint16_t off = bytes_.u16(attr::kRunListOffset);
    return bytes_.sub(off, bytes_.size());
}

AttributeWalker::AttributeWalker(const ByteReader& record) : record_(record) {
    offset_ = record.u16(record::kFirstAttribute);
}

std::optional<Attribute> AttributeWalker::Next() {
    if (done_) return std::nullopt;
    std::uint32_t type = 0;
    std::uint32_t length = 0;
    if (!record_.tryU32(offset_ + attr::kType, type) || !record_.tryU32(offset_ + attr::kLength, length)) {
        done_ = true;
        return std::nullopt;
    }
    const std::uint32_t low = type & 0xFFFF;
    const bool known = low >= kStandardInformation && low <= kLoggedUtilityStream && low % 0x10 == 0;
    // The minimum length guarantees that offset_ strictly grows, so the walk ends. Once done_ is
    // set, every later call returns nothing.
    if (low == kEndMarker || !known || length < attr::kMinResidentHeader || !record_.has(offset_, length)) {
        done_ = true;
        return std::nullopt;
    }
    Attribute a(record_.sub(offset_, length), offset_);
    offset_ += length;
    return a;
}

std::optional<Attribute> FindAttribute(const ByteReader& record, std::uint32_t type, std::size_t from) {
    AttributeWalker walk(record);
    while (auto a = walk.Next()) {
        // Each call starts a fresh walk and skips the attributes before from, so finding the next
        // match rescans the record from its first attribute.
        if (a->Offset() < from) continue;
        if (a->Type() == (type & 0xFFFF) && a->NameLength() == 0) return a;
    }
    return std::nullopt;
}

bool ChooseFileName(const ByteReader& record, FileNameChoice& out) {
    bool found = false;
    for (auto a = FindAttribute(record, kFileName); a;
         a = FindAttribute(record, kFileName, a->Offset() + 1)) {
        if (a->NonResident()) continue;
        const ByteReader v = a->Value();
        // The fixed fields before the name must be present before the namespace, parent and length
        // are read.
        if (!v.has(0, filename::kName)) continue;
        const std::uint8_t ns = v.u8(filename::kNamespace);
        // Only a strictly smaller namespace replaces the pick: with values of namespaces 2, 1, 1
        // in record order, the second wins. out is left untouched when nothing qualifies.
        if (ns > filename::kLastNamespace || (found && ns >= out.Namespace)) continue;
        out.Namespace = ns;
        out.Parent = v.u32(filename::kParent);
        out.Name = v.sub(filename::kName, std::uint64_t{v.u8(filename::kNameLength)} * 2);
        found = true;
    }
    return found;
}

} // namespace dorvane
