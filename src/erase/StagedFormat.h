#pragma once
// Makes a file system again on an erased volume without letting the tool near the disk:
// the tool writes into a sparse staging file of the volume's length, and what it wrote
// is copied into the volume through the checked writer. The same way serves a device, an
// image, and a volume in the middle of a disk image, and needs no rights beyond those
// that erasing needed.

#include <string>

#include "erase/FormatRecipe.h"

namespace dorvane {

class VolumeWriter;

struct FormatResult {
    int error = 0;      // errno of what failed; EIO when the tool itself failed
    std::string detail; // the tool's last words, or what failed
    bool ok() const { return error == 0 && detail.empty(); }
};

// volumeZeroed: every byte of the volume is zero already, so blocks of zeros need not
// be written again.
FormatResult RecreateFileSystem(const FormatRecipe& recipe, VolumeWriter& writer, bool volumeZeroed);

} // namespace dorvane
