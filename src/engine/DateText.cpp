/*
 * Turns the records' local TDateTime values into text and Unix seconds. Each value first becomes a
 * timespec through LocalDateTimeToUtc; its seconds are then split into a civil date and a clock
 * time with CivilFromDays.
 */
#include "engine/DateText.h"

#include <ctime>

#include <fmt/format.h>

#include "engine/FileInfo.h"
#include "engine/FileTimes.h"

namespace dorvane {

namespace {

// Seconds since 1970 as "YYYY-MM-DD" + separator + "HH:MM:SS" (proleptic Gregorian).
std::string CivilText(std::int64_t seconds, char separator) {
    std::int64_t days = seconds / 86400;
    std::int64_t secs = seconds % 86400;
    // Truncating division rounds negative seconds toward zero, so this moves them back a day: -1
    // gives 1969-12-31 23:59:59.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    const CivilDay c = CivilFromDays(days);
    return fmt::format("{:04}-{:02}-{:02}{}{:02}:{:02}:{:02}", c.year, c.month, c.day, separator, secs / 3600,
                       secs / 60 % 60, secs % 60);
}

} // namespace

CivilDay CivilFromDays(std::int64_t days) {
    // Years counted from March put the leap day last, and 146097 is the number of days in a
    // 400-year era. Subtracting 146096 makes the era division floor for negative days. Example:
    // days 0 gives era 4, doy 306 and mp 10, hence 1970-01-01.
    const std::int64_t z = days + 719468; // days since 0000-03-01
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

std::string FormatLocalDateTime(double localDateTime) {
    // An offset of 0 leaves the stored wall-clock time as it is, so no zone is applied.
    const auto t = LocalDateTimeToUtc(localDateTime, 0);
    return t ? CivilText(t->tv_sec, ' ') : std::string();
}

bool TimesAreUtc(int source) {
    return source == kSourceNtfs || source == kSourceRawNtfs || source == kSourceCarved;
}

std::string IsoDateTime(double localDateTime, int source, long utcOffsetSeconds) {
    const bool utc = TimesAreUtc(source);
    const auto t = LocalDateTimeToUtc(localDateTime, utc ? utcOffsetSeconds : 0);
    if (!t) return {};
    return CivilText(t->tv_sec, 'T') + (utc ? "Z" : "");
}

std::int64_t UnixTime(double localDateTime, long utcOffsetSeconds) {
    const auto t = LocalDateTimeToUtc(localDateTime, utcOffsetSeconds);
    return t ? static_cast<std::int64_t>(t->tv_sec) : 0;
}

std::string UtcNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace dorvane
