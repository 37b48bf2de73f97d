#pragma once
// The --types option of a SmartScan: carved file types by group or extension names, or
// the settings' 32-bit mask as a number.

#include <cstdint>
#include <optional>
#include <string>

namespace dorvane::cli {

// "images,office,openoffice,archives,pdf", "all", type extensions ("jpg,docx"), mixed
// freely, or a number (decimal or 0x hex). None, with why in error, when a word is unknown.
std::optional<std::uint32_t> ParseTypeMask(const std::string& text, std::string& error);

} // namespace dorvane::cli
