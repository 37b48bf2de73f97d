/*
 * Opens the bytes behind one drive-list entry and, when that fails, logs the open-disk message
 * from the text table together with a reason.
 */
#include "volume/DriveSource.h"

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "volume/ImageSource.h"

namespace dorvane {

std::shared_ptr<ByteSource> OpenDriveSource(const DriveInfo& drive, ScanView& log, const Texts& texts) {
    OpenedSource opened;
    // An entry without a device name is never opened, so the log reports this errno for it.
    opened.Error = ENOENT; // no device at all: what opening a missing path would say
    if (!drive.DeviceName.empty())
        opened = OpenImageSource(drive.DeviceName, std::max<std::int64_t>(drive.DeviceOffset, 0),
                                 std::max<std::int64_t>(drive.ExtentLength, 0));
    if (!opened.Source) {
        const std::string text = texts.Msg(msg::OpenDiskError);
        // The image layer's own words are used when there are any, and the errno only otherwise.
        log.LogLine(opened.Reason.empty() ? FormatOsError(text, opened.Error)
                                          : fmt::format("{}: {}", text, opened.Reason),
                    LogKind::Error, false);
    }
    return opened.Source;
}

} // namespace dorvane
