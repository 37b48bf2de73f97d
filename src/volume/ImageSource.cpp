/*
 * Chooses how to read an image or device. It refuses files that UnreadableImageReason flags, reads
 * raw ones through DeviceSource, and opens other containers whole before slicing out the requested
 * volume.
 */
#include "volume/ImageSource.h"

#include <cerrno>

#include "volume/ImageFormat.h"
#include "volume/TskImageSource.h"

namespace dorvane {

OpenedSource OpenImageSource(const std::string& path, std::int64_t offset, std::int64_t length) {
    OpenedSource r;
    r.Reason = UnreadableImageReason(path);
    if (!r.Reason.empty()) {
        r.Error = EINVAL;
        return r;
    }
    const ImageFormat format = DetectImageFormat(path);
    if (format == ImageFormat::Raw) {
        r.Source = DeviceSource::Open(path, offset, length, r.Error);
        return r;
    }
    auto whole = TskImageSource::Open(path, format, r.Reason);
    if (!whole) {
        r.Error = EIO;
        return r;
    }
    // With neither an offset nor a length the whole image serves as it is; otherwise SliceSource
    // narrows it.
    if (offset <= 0 && length <= 0)
        r.Source = std::move(whole);
    else
        r.Source = std::make_shared<SliceSource>(std::move(whole), offset, length);
    return r;
}

} // namespace dorvane
