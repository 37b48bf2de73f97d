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
// Why an image file cannot be read as the disk it stands for, or "": a compressed file
// ("compressed image (xz): unpack it first"), or a later piece of a split image named in
// place of its first, which alone would read as a disk that holds nothing.
std::string UnreadableImageReason(const std::string& path);
// "raw", "split raw", "E01", "VMDK", "VHD".
const char* ImageFormatName(ImageFormat format);

} // namespace dorvane
