#pragma once
// The registered carving detectors, kept sorted by type id: detection, measuring and
// the extension test always run in that order, so the lower id wins a sector that two
// detectors would both claim.

#include "smartscan/SmartFilter.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dorvane {

struct TSmartFilterRec {
    TSmartFilterInfo info;
    bool enabled = true;
};

struct DetectResult {
    bool matched = false;
    std::int32_t typeId = -1;
    std::string_view extension;
    bool skipFile = false;
};

class SmartRegistry {
  public:
    // Appends an enabled copy and re-sorts by type id.
    void RegisterDetector(const TSmartFilterInfo& info);
    // Enables each registration whose type id bit is set in mask, disables the others.
    void EnableDetectors(std::uint32_t mask);

    // The first enabled detector, in registry order, that recognises the sector at start.
    DetectResult DetectAt(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                          ByteReader sector) const;
    // The enabled registration's measure of the file at start; invalid when no enabled
    // registration has that id or the measure failed.
    Measurement MeasureAt(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                          std::int32_t typeId) const;
    // 0 for an id that is not registered.
    std::uint64_t MaximumSizeOf(std::int32_t typeId) const;
    // The name's extension, upper-cased, is one of an enabled registration's extensions.
    bool HasSelectedExtension(std::string_view fileName) const;

    const std::vector<TSmartFilterRec>& Entries() const { return entries_; }
    const TSmartFilterInfo* Find(std::int32_t typeId) const;

  private:
    void IndexLeadBytes();

    std::vector<TSmartFilterRec> entries_;
    // For each first byte of a sector: the enabled entries that may recognise it, in
    // registry order.
    std::array<std::vector<std::uint8_t>, 256> byLeadByte_;
};

} // namespace dorvane
