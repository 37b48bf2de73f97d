#pragma once
// Whether an NTFS volume was left clean: its "dirty" flag clear and its log file empty or
// with no client at work. Only then do its bitmaps tell the truth about what is free.

#include <string>

namespace dorvane {

class NtfsVolume;

enum class NtfsHealth { Clean, Dirty, Unreadable };

// problem says what is wrong when the answer is not Clean.
NtfsHealth CheckNtfsHealth(NtfsVolume& volume, std::string& problem);

} // namespace dorvane
