#pragma once
// Erase all data: zeros over every byte of the volume in 8 MiB writes, then its file
// system again with its label (also after a cancel or an error, so the volume stays one).

#include <atomic>

#include "erase/CleanReport.h"
#include "erase/CleanTarget.h"

namespace dorvane {

class Texts;
class VolumeWriter;

inline constexpr std::size_t kEraseBlockBytes = 8u << 20;

CleanOutcome EraseAllData(VolumeWriter& writer, const CleanTarget& target, CleanReport& report,
                          const std::atomic<bool>& running, const Texts& texts);

} // namespace dorvane
