#pragma once
// What kind of container an image file is: plain raw bytes (read with pread), or a format
// that needs The Sleuth Kit's image layer (split raw pieces, E01, VMDK, VHD).

#include <string>

namespace dorvane {

enum class ImageFormat { Raw, SplitRaw, Ewf, Vmdk, Vhd };

// From the file's signature, then its name: a first piece named .001/.aa (or _000/.000)
// with a next piece beside it is split raw. A file that cannot be read is Raw (opening it
// says why).
ImageFormat DetectImageFormat(const std::string& path);
// "raw", "split raw", "E01", "VMDK", "VHD".
const char* ImageFormatName(ImageFormat format);

} // namespace dorvane
