#pragma once
// One carving detector as the registry holds it: a signature test on one sector and a
// measure that finds where the file starting there ends.

#include "smartscan/CarveContext.h"
#include "base/ByteReader.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace dorvane {

// What a measure found. back: how many bytes before the tested sector the file starts,
// negative when it starts inside the sector (only the ZIP detector, which recognises
// archives by their end record, sets it).
struct Measurement {
    std::uint64_t size = 0;
    std::int64_t back = 0;
    bool valid = false;
};

// start: the device offset of the tested sector; sector: its bytes (usually 512).
using DetectFn = bool (*)(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
                          std::int32_t typeId);
using MeasureFn = Measurement (*)(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                  std::int32_t typeId);

// Type groups as stored in a registration (the unsigned byte of the group code).
enum SmartGroup : std::uint8_t {
    kGroupImages = 255,
    kGroupArchives = 254,
    kGroupMsOffice = 253,
    kGroupOtherDocs = 252,
    kGroupOpenOffice = 251,
};

inline constexpr std::uint64_t kNoSizeLimit = 0x7FFFFFFFFFFFFFFEull; // 2^63 - 2

struct TSmartFilterInfo {
    DetectFn detect = nullptr;
    MeasureFn measure = nullptr;
    int descriptionId = 0; // string-table message of the type's description
    std::int32_t typeId = 0;
    std::uint64_t maximumSize = 0;
    bool skipFile = false;
    std::string_view extension;                   // of carved files, without dot
    std::span<const std::string_view> extensions; // upper-case, without dot: names in NTFS records
    std::uint8_t group = 0;
    // Every byte a recognised sector can start with; empty: any. Lets the registry
    // pass over the detectors that cannot match a sector without calling them.
    std::string_view leadBytes;
};

} // namespace dorvane
