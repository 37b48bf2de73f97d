#pragma once
// Clean free space of a FAT12/16/32 volume, written directly: every cluster that every
// table copy marks free gets the fill, then every deleted entry (with its long-name
// slots) in every live folder becomes 0xE5 and zeros, and the slots after a folder's end
// mark become zeros. The tables, live entries and live data are never written.

#include <atomic>

#include "erase/CleanReport.h"
#include "erase/CleanTarget.h"

namespace dorvane {

class Texts;
class VolumeWriter;

CleanOutcome CleanFatFreeSpace(VolumeWriter& writer, const CleanTarget& target, CleanReport& report,
                               const std::atomic<bool>& running, const Texts& texts);

} // namespace dorvane
