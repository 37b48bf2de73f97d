/*
 * Converts the records' local TDateTime values to UTC timespecs and uses them to restore a file's
 * modification time.
 */
#include "engine/FileTimes.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>

namespace dorvane {

namespace {
constexpr double kUnixEpochDays = 25569.0; // 1970-01-01 as a TDateTime
constexpr double kLastDay = 2958466.0;     // 10000-01-01
} // namespace

long CurrentUtcOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    // Seconds east of UTC at this moment, e.g. 3600 for UTC+1; 0 when the local time cannot be
    // found.
    return local.tm_gmtoff;
}

std::optional<timespec> LocalDateTimeToUtc(double dt, long utcOffsetSeconds) {
    if (!std::isfinite(dt) || dt <= 0 || dt >= kLastDay) return std::nullopt;
    // Rounded to whole milliseconds. Example: 25569.5 with offset 3600 gives 39,600,000 ms, which
    // is 11:00 UTC.
    const std::int64_t ms =
        std::llround((dt - kUnixEpochDays) * 86400000.0) - static_cast<std::int64_t>(utcOffsetSeconds) * 1000;
    std::int64_t sec = ms / 1000;
    std::int64_t rest = ms % 1000;
    // Floors instants before 1970: -1500 ms becomes -2 s plus 500,000,000 ns.
    if (rest < 0) {
        rest += 1000;
        --sec;
    }
    timespec ts{};
    ts.tv_sec = static_cast<std::time_t>(sec);
    ts.tv_nsec = static_cast<long>(rest * 1000000);
    return ts;
}

int SetWriteTime(int fd, double modified, long utcOffsetSeconds) {
    const std::optional<timespec> when = LocalDateTimeToUtc(modified, utcOffsetSeconds);
    if (!when) return 0; // no date was recorded: the file keeps the time of its writing
    timespec times[2]{};
    // The access time stays as it is; only the modification time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = *when;
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

} // namespace dorvane
