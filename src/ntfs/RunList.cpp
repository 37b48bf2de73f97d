/*
 * Decodes NTFS run lists entry by entry with RunListReader, which keeps the running VCN and LCN
 * and stops for good once it sees damage. MapVcn walks one attribute's list to find a single VCN.
 * DecodeRuns collects an extent's runs, cut at its last VCN, for callers such as RunMap.
 */
#include "ntfs/RunList.h"

#include <optional>

#include "base/CheckedMath.h"

#include "ntfs/MftRecord.h"

namespace dorvane {

bool RunListReader::Next(Run& out) {
    // Damage is sticky: after one bad entry every later call returns false. Damaged() tells that
    // case apart from a clean end.
    if (damaged_) return false;
    const std::uint8_t header = runs_.u8(pos_);
    if (!runs_.has(pos_, 1) || header == 0) return false;
    const unsigned lengthBytes = header & 0x0F;
    const unsigned offsetBytes = header >> 4;
    if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 ||
        !runs_.has(pos_ + 1, lengthBytes + offsetBytes)) {
        damaged_ = true;
        return false;
    }
    // Example: bytes 21 10 00 04 give one length byte (16 clusters) and two offset bytes (delta
    // 0x0400), so the run is VCN 0..15 at LCN 1024. A following 11 08 F0 gives 8 clusters at 1024
    // - 16 = 1008.
    const std::uint64_t rawLength = runs_.le(pos_ + 1, lengthBytes);
    const std::int64_t delta = offsetBytes ? runs_.sle(pos_ + 1 + lengthBytes, offsetBytes) : 0;
    const auto length = static_cast<std::int64_t>(rawLength);
    std::int64_t end = 0;
    // The length is also tested as signed because an 8-byte length can exceed the int64 range.
    if (rawLength == 0 || length < 0 || __builtin_add_overflow(vcn_, length, &end)) {
        damaged_ = true;
        return false;
    }
    out.Vcn = vcn_;
    out.Length = length;
    // No offset bytes means a hole. lcn_ stays as it was, so the next delta still counts from the
    // last real run.
    if (delta == 0) {
        out.Lcn = 0;
    } else {
        std::int64_t lcn = 0;
        // A sum of zero or less names no cluster on the volume, so it ends the list as damage.
        if (__builtin_add_overflow(lcn_, delta, &lcn) || lcn <= 0) {
            damaged_ = true;
            return false;
        }
        lcn_ = lcn;
        out.Lcn = lcn;
    }
    vcn_ = end;
    pos_ += 1 + lengthBytes + offsetBytes;
    return true;
}

VcnMapping MapVcn(const Attribute& attribute, std::int64_t vcn) {
    VcnMapping m;
    if (!attribute.NonResident() || vcn < attribute.FirstVcn() || vcn > attribute.LastVcn()) return m;
    RunListReader reader(attribute.RunList(), attribute.FirstVcn());
    Run run;
    while (reader.Next(run)) {
        if (vcn < run.Vcn) return m; // cannot happen for VCNs that only grow; kept as a guard
        // Example: with a run at VCN 0, LCN 1024, length 16, vcn 5 gives Lcn 1029 with 11 clusters
        // left.
        if (vcn < run.End()) {
            const auto lcn = run.Hole() ? std::optional<std::int64_t>(0) : CheckedAdd(run.Lcn, vcn - run.Vcn);
            if (!lcn) return m; // past the top of the cluster numbers
            m.Found = true;
            m.Lcn = *lcn;
            m.Left = run.Length - (vcn - run.Vcn);
            return m;
        }
    }
    return m;
}

bool DecodeRuns(const Attribute& attribute, std::vector<Run>& out) {
    if (!attribute.NonResident()) return false;
    const std::int64_t first = attribute.FirstVcn();
    const std::int64_t last = attribute.LastVcn();
    // last == first - 1 is an empty extent: the loop does not run, and next > last makes it
    // succeed.
    if (first < 0 || last < first - 1) return false;
    RunListReader reader(attribute.RunList(), first);
    Run run;
    std::int64_t next = first;
    while (next <= last && reader.Next(run)) {
        // A run reaching past the extent's last VCN is shortened: with last 19, a run at VCN 16 of
        // 8 clusters keeps 4.
        if (run.End() - 1 > last) run.Length = last - run.Vcn + 1;
        out.push_back(run);
        next = run.End();
    }
    // Succeeds only when the runs covered every VCN through last and no damage stopped the reader.
    return next > last && !reader.Damaged();
}

} // namespace dorvane
