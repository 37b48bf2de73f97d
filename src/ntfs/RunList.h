#pragma once
// Run lists of non-resident attributes: where each stretch of virtual clusters lies on
// the volume. A run list is untrusted: odd field widths, zero lengths and overflowing
// sums end the decoding as damaged instead of producing runs.

#include <cstdint>
#include <vector>

#include "base/ByteReader.h"

namespace dorvane {

class Attribute;

// Length clusters from Vcn on lie at Lcn; Lcn 0 is a hole (sparse or compressed away).
struct Run {
    std::int64_t Vcn = 0;
    std::int64_t Lcn = 0;
    std::int64_t Length = 0;
    bool Hole() const { return Lcn == 0; }
    std::int64_t End() const { return Vcn + Length; }
};

// Reads the raw entries: header byte (low nibble: length bytes, high nibble: offset
// bytes), length, signed offset from the previous run's first cluster; header 0 ends.
class RunListReader {
  public:
    RunListReader(const ByteReader& runs, std::int64_t firstVcn) : runs_(runs), vcn_(firstVcn) {}
    // The next run; false at the end of the list or on damage.
    bool Next(Run& out);
    bool Damaged() const { return damaged_; }

  private:
    ByteReader runs_;
    std::uint64_t pos_ = 0;
    std::int64_t vcn_ = 0;
    std::int64_t lcn_ = 0;
    bool damaged_ = false;
};

struct VcnMapping {
    bool Found = false;
    std::int64_t Lcn = 0;  // 0 for a hole
    std::int64_t Left = 0; // clusters of the run from the VCN on
};

// Maps one VCN of a non-resident attribute by walking its run list from its first VCN;
// not found outside first VCN .. last VCN or past the runs.
VcnMapping MapVcn(const Attribute& attribute, std::int64_t vcn);

// Appends the runs of one attribute extent, cut at its last VCN. False when the run list
// is damaged or ends before the last VCN (the runs decoded so far are kept).
bool DecodeRuns(const Attribute& attribute, std::vector<Run>& out);

} // namespace dorvane
