#include "ntfs/NtfsTime.h"

#include <ctime>

namespace dorvane {

namespace {
constexpr std::int64_t kUnixEpochTicks = 116444736000000000; // 1970-01-01 in FILETIME ticks
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kUnixEpochDays = 25569.0; // 1970-01-01 as TDateTime
constexpr double kMinutesPerDay = 1440.0;
} // namespace

double FileTimeToLocal(std::uint64_t fileTime, int biasMinutes) {
    // Whole seconds, as the system's own conversion drops the sub-second part.
    // Unsigned difference, read back as signed: defined for every 64-bit input.
    const auto ticks = static_cast<std::int64_t>(fileTime - static_cast<std::uint64_t>(kUnixEpochTicks));
    const std::int64_t seconds = ticks / kTicksPerSecond;
    return static_cast<double>(seconds) / kSecondsPerDay + kUnixEpochDays - biasMinutes / kMinutesPerDay;
}

double NowAsLocal(int biasMinutes) {
    const auto seconds = static_cast<std::int64_t>(std::time(nullptr));
    return static_cast<double>(seconds) / kSecondsPerDay + kUnixEpochDays - biasMinutes / kMinutesPerDay;
}

} // namespace dorvane
