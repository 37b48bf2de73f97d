#pragma once
// Clean free space of an NTFS volume, written directly: every cluster the volume bitmap
// marks free gets the fill; then, in three stages, every free MFT record becomes a clean
// unused record and the unused ends of live records are zeroed; the deleted entries left
// in folder indexes (the ends of index blocks and unused blocks) are zeroed; and the log
// file is emptied as ntfs-3g empties it. Only a volume that was shut down cleanly and
// holds together is written.

#include <atomic>

#include "erase/CleanReport.h"
#include "erase/CleanTarget.h"

namespace dorvane {

class Texts;
class VolumeWriter;

inline constexpr std::int64_t kNtfsStages = 3;

CleanOutcome CleanNtfsFreeSpace(VolumeWriter& writer, const CleanTarget& target, CleanReport& report,
                                const std::atomic<bool>& running, const Texts& texts);

} // namespace dorvane
