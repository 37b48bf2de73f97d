#pragma once
// Opens the bytes of a block device or image file, from a byte offset: pread for devices
// and plain raw images, The Sleuth Kit's image layer for split raw, E01, VMDK and VHD.

#include <cstdint>
#include <memory>
#include <string>

#include "volume/ByteSource.h"

namespace dorvane {

struct OpenedSource {
    std::shared_ptr<ByteSource> Source; // null when it could not be opened
    int Error = 0;                      // errno, or EIO when the image layer refused it
    std::string Reason;                 // the image layer's own words, when it refused
};

// length 0: to the end. The volume never reaches past the end of the image.
OpenedSource OpenImageSource(const std::string& path, std::int64_t offset, std::int64_t length);

} // namespace dorvane
