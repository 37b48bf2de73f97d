/*
 * Describes each stored setting by its registry value name, a pointer to its member of
 * TProgramSettings and, for numbers, an accepted range. Lookup is by exact name over this fixed
 * table. GetSetting and SettingText read a member through the pointer held in the variant.
 * SetSetting parses a text according to the member's kind and writes it only after parsing and the
 * range check pass.
 */
#include "app/SettingsFields.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace dorvane {

namespace {

using T = TProgramSettings;
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

// Flags and texts keep the default range, which only numbers use. "language" accepts 10000 alone,
// since its min and max are equal.
const std::array<SettingField, 24> kFields = {{
    {"language", &T::language, 10000, 10000}, // always 10000 after loading
    {"chkp", &T::updateCheckPeriod, 0, 3},
    {"lchk", &T::lastUpdateCheckDay, 0, kMaxInt},
    {"kfs", &T::keepFolderStructure},
    {"rts", &T::restoreTimestamps},
    {"efo", &T::fatOptimization},
    {"cft", &T::checkFileHeaders},
    {"ds", &T::deepScan},
    {"sms", &T::smartScan},
    {"mask1", &T::smartTypeMask, 0, 1048574},
    {"tune", &T::deepScanTune, 0, 7},
    {"rs", &T::rawScan},
    {"dtex", &T::detectExistingFiles},
    {"sdtex", &T::smartScanExistingFiles},
    {"zf", &T::detectZeroSizedFiles},
    {"dsp", &T::disableExitPopup},
    {"wizard", &T::launchWizard},
    {"efs", &T::efsRestore},
    {"log", &T::sendBugReports},
    {"hex", &T::hexPreview},
    {"efsd", &T::efsWorkspaceDrive},
    {"path", &T::targetFolder},
    {"cw0", &T::nameColumnWidth, 0, kMaxInt},
    {"cw1", &T::pathColumnWidth, 0, kMaxInt},
}};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Only ASCII letters are folded, and texts of different lengths never match.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// "Yes" sets true and "OFF" sets false. Any other text, "2" included, is rejected and leaves out
// untouched.
bool ParseFlag(std::string_view text, bool& out) {
    for (std::string_view on : {"1", "true", "on", "yes"})
        if (EqualsNoCase(text, on)) return out = true, true;
    for (std::string_view off : {"0", "false", "off", "no"})
        if (EqualsNoCase(text, off)) return out = false, true;
    return false;
}

bool ParseNumber(std::string_view text, const SettingField& field, std::int32_t& out) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    // Parsing into 64 bits lets a number past the 32-bit limit fail the range check instead of
    // wrapping. A leading '+', spaces or trailing characters are rejected: for "7a", ptr stops
    // short of end. For example, tune "8" fails against its max of 7.
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end || v < field.min || v > field.max) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

} // namespace

std::span<const SettingField> SettingFields() {
    return kFields;
}

const SettingField* FindSettingField(std::string_view name) {
    // Names match case-sensitively, unlike the flag words.
    for (const SettingField& f : kFields)
        if (f.name == name) return &f;
    return nullptr;
}

SettingValue GetSetting(const TProgramSettings& s, const SettingField& field) {
    return std::visit([&](auto member) { return SettingValue(s.*member); }, field.member);
}

std::string SettingText(const TProgramSettings& s, const SettingField& field) {
    const SettingValue v = GetSetting(s, field);
    if (const auto* n = std::get_if<std::int32_t>(&v)) return std::to_string(*n);
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "1" : "0";
    return std::get<std::string>(v);
}

SetSettingError SetSetting(TProgramSettings& s, std::string_view name, std::string_view value) {
    const SettingField* field = FindSettingField(name);
    if (field == nullptr) return SetSettingError::UnknownName;
    if (auto member = std::get_if<std::int32_t T::*>(&field->member)) {
        std::int32_t n = 0;
        if (!ParseNumber(value, *field, n)) return SetSettingError::BadValue;
        s.** member = n;
    } else if (auto flag = std::get_if<bool T::*>(&field->member)) {
        bool b = false;
        if (!ParseFlag(value, b)) return SetSettingError::BadValue;
        s.** flag = b;
    } else {
        // Texts are stored as given, with no trimming and no folder check.
        s.*std::get<std::string T::*>(field->member) = std::string(value);
    }
    return SetSettingError::None;
}

} // namespace dorvane
