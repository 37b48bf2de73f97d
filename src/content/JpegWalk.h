#pragma once
// Where a JPEG ends, by its markers: segments are skipped by their lengths, entropy-coded
// data is passed byte by byte (stuffed zeros, restart markers and fill bytes inside it,
// and any marker that cannot stand between scans, which is damage), and the file ends
// after the end-of-image marker of its last picture. A multi-picture file says in its MP
// index (APP2 "MPF") where each further picture lies. Damage never stops the walk: a
// broken picture is still measured to its end, for the content check to rate.

#include <cstdint>

#include "content/ContentSource.h"

namespace dorvane {

struct JpegEnd {
    WalkStatus status = WalkStatus::Broken;
    std::uint64_t end = 0; // one past the last end-of-image marker (Found)
};

// limit: the walk gives up (Broken) on reaching a 4 MiB step at or past it; a baseline
// frame lowers it to three bytes per pixel.
JpegEnd FindJpegEnd(ByteWindow& window, std::uint64_t limit);

} // namespace dorvane
