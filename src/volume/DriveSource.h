#pragma once
// The bytes of one drive-list entry: its device or image from the volume's first byte.

#include <memory>

#include "base/Report.h"
#include "volume/ByteSource.h"
#include "volume/DriveInfo.h"

namespace dorvane {

class Texts;

// Opens drive's device read-only over the volume's extent; logs "Error opening disk" with
// the system's reason and returns null when it cannot.
std::shared_ptr<ByteSource> OpenDriveSource(const DriveInfo& drive, ScanView& log, const Texts& texts);

} // namespace dorvane
