#include "volume/DriveSource.h"

#include <algorithm>
#include <cerrno>

#include "base/MessageIds.h"
#include "base/Texts.h"

namespace dorvane {

std::shared_ptr<ByteSource> OpenDriveSource(const DriveInfo& drive, ScanView& log, const Texts& texts) {
    int error = ENOENT; // no device at all: what opening a missing path would say
    std::shared_ptr<ByteSource> source;
    if (!drive.DeviceName.empty())
        source = DeviceSource::Open(drive.DeviceName, std::max<std::int64_t>(drive.DeviceOffset, 0),
                                    std::max<std::int64_t>(drive.ExtentLength, 0), error);
    if (!source) log.LogLine(FormatOsError(texts.Msg(msg::OpenDiskError), error), LogKind::Error, false);
    return source;
}

} // namespace dorvane
