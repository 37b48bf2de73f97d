#pragma once
// ASCII comparisons that ignore letter case (folder filters, names of system files).

#include <string_view>

namespace dorvane {

// ASCII only, whatever the process locale: disk names are bytes, not text of the locale.
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

} // namespace dorvane
