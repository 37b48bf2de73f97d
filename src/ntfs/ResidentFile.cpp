/*
 * Recognises a 1,024-byte block as a base file record whose unnamed $DATA is resident and small.
 * It checks the header in the block, applies fix-ups to a private copy, and takes the name and
 * data from that copy. Data() points into record_, so each Read replaces the previous result.
 */
#include "ntfs/ResidentFile.h"

#include <algorithm>

#include "base/Utf16.h"
#include "ntfs/MftRecord.h"

namespace dorvane {

using namespace ntfs;

bool ResidentFileRecord::Read(ByteReader block) {
    // Cleared first so that a refused block leaves Data() empty.
    data_ = {};
    if (block.size() < kRecordBytes || !IsFileRecord(block)) return false;
    // A record written whole ends both its sectors with the same update sequence number.
    if (block.u16(510) != block.u16(1022)) return false;
    const std::uint32_t usa = block.u16(record::kUsaOffset);
    const std::uint32_t usaCount = block.u16(record::kUsaCount);
    // Before fix-ups are applied, the update sequence array must lie inside the record with at
    // least one entry, and the first attribute must start within the record.
    if (block.u16(record::kFirstAttribute) > kRecordBytes || usa >= kRecordBytes || usaCount == 0 ||
        usa + 2 * usaCount > kRecordBytes)
        return false;
    // An extension record (nonzero base reference) is refused, and so is any flag value above
    // kFlagInUse.
    if (block.u64(record::kBaseRecord) != 0 || RecordFlags(block) > record::kFlagInUse) return false;

    // Fix-ups go into this object's copy because block is only read; data_ will point into that
    // copy.
    std::copy_n(block.data(), kRecordBytes, record_.begin());
    ApplyFixups(record_);
    const ByteReader rec(record_.data(), record_.size());
    const auto data = FindAttribute(rec, kData);
    if (!data || data->NonResident() || data->ValueLength() >= kRecordBytes) return false;
    const ByteReader value = data->Value();
    if (value.size() != data->ValueLength()) return false; // the value runs out of its attribute
    FileNameChoice chosen;
    if (!ChooseFileName(rec, chosen)) return false;
    name_.clear();
    AppendUtf16Le(chosen.Name, name_);
    if (name_.empty()) return false;
    data_ = value;
    return true;
}

} // namespace dorvane
