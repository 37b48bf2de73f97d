#pragma once
// Found files carry local-time TDateTime values (days since 1899-12-30); files on Linux
// take UTC. The local offset is taken once, when the program starts, as the original
// times were converted with it.

#include <ctime>
#include <optional>

namespace dorvane {

// Seconds east of UTC in force now (tm_gmtoff).
long CurrentUtcOffset();

// The UTC instant of a local TDateTime, to the millisecond; none for 0 (no date was
// recorded), for values before 1899-12-30 or after 9999, and for non-numbers.
[[nodiscard]] std::optional<timespec> LocalDateTimeToUtc(double localDateTime, long utcOffsetSeconds);

// Sets fd's last-write time from modified and leaves its last-access time. 0 when it was
// set or there is no usable time to set; else the errno of the system's refusal.
[[nodiscard]] int SetWriteTime(int fd, double modified, long utcOffsetSeconds);

} // namespace dorvane
