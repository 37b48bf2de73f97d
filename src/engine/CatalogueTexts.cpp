// Status words and icons of a condition, and the size texts of the file list.
#include <fmt/format.h>

#include "base/MessageIds.h"
#include "base/StringTable.h"
#include "base/Texts.h"
#include "engine/Catalogue.h"

namespace dorvane {
namespace {

// "Excellent" and "Poor" are never translated: they come from the built-in table only.
std::string BuiltIn(int message) {
    return std::string(StringTable::Text(msg::TableEntry(message)));
}

std::string FormatSizeWith(std::int64_t bytes, const std::string& b, const std::string& kb,
                           const std::string& mb) {
    if (bytes < 1024) return fmt::format("{}{}", bytes, b);
    if (bytes < 1024 * 1024) return fmt::format("{}{}", bytes / 1024, kb);
    // fmt ignores the locale: the decimal separator is always a full stop.
    return fmt::format("{:.2f}{}", static_cast<double>(bytes) / (1024.0 * 1024.0), mb);
}

} // namespace

std::string ConditionText(int condition, const Texts& texts) {
    if (condition == 100) return BuiltIn(msg::ConditionExcellent);
    if (condition >= 71 && condition <= 99) return texts.Msg(msg::ConditionGood);
    if (condition >= 31 && condition <= 70) return texts.Msg(msg::ConditionFair);
    if (condition >= 1 && condition <= 30) return BuiltIn(msg::ConditionPoor);
    switch (condition) {
    case 0:
        return texts.Msg(msg::ConditionOverwritten);
    case -1:
        return texts.Msg(msg::ConditionError);
    case -2:
        return texts.Msg(msg::ConditionCompressed);
    case -3:
        return texts.Msg(msg::ConditionEncrypted);
    default:
        return texts.Msg(msg::ConditionUnknown);
    }
}

int ConditionIcon(int condition) {
    if (condition == 100) return 0;
    if (condition >= 71 && condition <= 99) return 1;
    if (condition >= 31 && condition <= 70) return 3;
    if (condition >= 1 && condition <= 30) return 2;
    switch (condition) {
    case 0:
    case -1:
        return 4;
    case -2:
        return 1;
    default: // -3 and anything unknown
        return 2;
    }
}

std::string FormatSize(std::int64_t bytes) {
    return FormatSizeWith(bytes, BuiltIn(msg::SizeBytes), BuiltIn(msg::SizeKb), BuiltIn(msg::SizeMb));
}

std::string FormatSize(std::int64_t bytes, const Texts& texts) {
    return FormatSizeWith(bytes, texts.Msg(msg::SizeBytes), texts.Msg(msg::SizeKb), texts.Msg(msg::SizeMb));
}

} // namespace dorvane
