#pragma once
// The stored settings as a table, by their registry value names, so that a front end can
// list every setting and change one by name.

#include "app/Settings.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace dorvane {

enum class SettingKind { Number, Flag, Text };

using SettingMember =
    std::variant<std::int32_t TProgramSettings::*, bool TProgramSettings::*, std::string TProgramSettings::*>;
using SettingValue = std::variant<std::int32_t, bool, std::string>;

struct SettingField {
    std::string_view name;
    SettingMember member;
    // Accepted range of a number.
    std::int32_t min = 0;
    std::int32_t max = std::numeric_limits<std::int32_t>::max();

    SettingKind Kind() const { return static_cast<SettingKind>(member.index()); }
};

// Every stored field, in the record's order.
std::span<const SettingField> SettingFields();
const SettingField* FindSettingField(std::string_view name);

SettingValue GetSetting(const TProgramSettings& s, const SettingField& field);
// The value as a user types it: numbers in decimal, flags as 0 or 1.
std::string SettingText(const TProgramSettings& s, const SettingField& field);

enum class SetSettingError { None, UnknownName, BadValue };

// Numbers in decimal within the field's range; flags as 0/1, true/false, on/off or yes/no;
// texts as given. On an error s is unchanged.
SetSettingError SetSetting(TProgramSettings& s, std::string_view name, std::string_view value);

} // namespace dorvane
