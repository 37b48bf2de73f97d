#pragma once
// Dotted version numbers and the update interval.

#include <string_view>

namespace dorvane::net {

// Compares the first four dot-separated parts as decimal integers (a missing or
// non-numeric part counts as 0): <0, 0 or >0.
int CompareVersions(std::string_view a, std::string_view b);

// Whether latest is newer than current.
inline bool IsNewerVersion(std::string_view latest, std::string_view current) {
    return CompareVersions(latest, current) > 0;
}

// Whether a check is due today: period 1, 2, 3 → 7, 14, 30 days since lastDay; 0 never.
bool UpdateCheckDue(int period, long lastDay, long today);

} // namespace dorvane::net
