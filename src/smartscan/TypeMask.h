#pragma once
// The choice of carved file types: one 32-bit mask, bit n for the detector with type
// id n, and the groups the settings dialog and the scan wizard set at once.

#include <cstdint>
#include <string>

namespace dorvane {

class Texts;

inline constexpr std::uint32_t kMaskImages = 0x3E;       // 1-5
inline constexpr std::uint32_t kMaskArchives = 0x78000;  // 15-18
inline constexpr std::uint32_t kMaskMsOffice = 0xFC0;    // 6-11
inline constexpr std::uint32_t kMaskOtherDocs = 0x80000; // 19
inline constexpr std::uint32_t kMaskOpenOffice = 0x7000; // 12-14
inline constexpr std::uint32_t kMaskAllTypes = 0xFFFFE;  // the five groups

// 0: all types; -1..-5: a group (images, archives, MS Office, other documents,
// OpenOffice); any other value is taken as a mask already and returned unchanged.
std::uint32_t TypeMask(std::int32_t group);

// The message naming the selection: all types, one whole group, or "Mixed file types".
int TypeMaskTextId(std::uint32_t mask);
std::string TypeMaskText(const Texts& texts, std::uint32_t mask);

} // namespace dorvane
