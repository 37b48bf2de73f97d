/*
 * Splits dotted version strings into four numeric parts and compares them part by part. It also
 * decides whether the days since the last update check reach the chosen period.
 */
#include "net/Version.h"

#include <array>
#include <cctype>
#include <cstdint>

namespace dorvane::net {

namespace {

// Empty or non-numeric parts become 0, and parts after the fourth are ignored, so "1.x.3" gives
// {1, 0, 3, 0}.
std::array<std::int64_t, 4> Parts(std::string_view v) {
    std::array<std::int64_t, 4> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto dot = v.find('.');
        const std::string_view part = v.substr(0, dot);
        std::int64_t n = 0;
        bool digits = !part.empty();
        for (char c : part) {
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                digits = false;
                break;
            }
            // Once the value reaches 10^12, further digits are dropped, so a long part saturates
            // instead of overflowing int64.
            if (n < 1'000'000'000'000) n = n * 10 + (c - '0');
        }
        parts[i] = digits ? n : 0;
        if (dot == std::string_view::npos) break;
        v.remove_prefix(dot + 1);
    }
    return parts;
}

} // namespace

int CompareVersions(std::string_view a, std::string_view b) {
    const auto pa = Parts(a);
    const auto pb = Parts(b);
    for (std::size_t i = 0; i < pa.size(); ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

bool UpdateCheckDue(int period, long lastDay, long today) {
    static constexpr int kDays[] = {0, 7, 14, 30};
    if (period < 1 || period > 3) return false;
    // For period 2, lastDay 100 and today 114, 14 >= 14, so a check is due.
    return today - lastDay >= kDays[period];
}

} // namespace dorvane::net
