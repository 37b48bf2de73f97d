#pragma once
// NTFS times (100 ns ticks since 1601, UTC) to local TDateTime (days since 1899-12-30).

#include <cstdint>

namespace dorvane {

// biasMinutes is UTC minus local time, in minutes (negative east of Greenwich).
double FileTimeToLocal(std::uint64_t fileTime, int biasMinutes);

// The current time as a local TDateTime.
double NowAsLocal(int biasMinutes);

} // namespace dorvane
