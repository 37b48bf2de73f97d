#pragma once
// The header check of both Default scans ("cft"): whether the first bytes of a deleted
// picture still look like a picture. One list of the extensions it covers, and the
// signature test the program installs until the previews can decode.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ScanContext.h"

namespace dorvane {

// The name's extension, with its dot and case as spelled, when it is one the check covers
// (.JPG .JPEG .BMP .PNG .GIF, any case); empty otherwise.
std::string CheckedPictureExtension(std::string_view name);

// True when data starts with a JPEG, PNG, GIF, BMP or TIFF signature. The extension is
// not compared: a picture under another picture's name is still a picture.
bool PictureSignature(const std::uint8_t* data, std::size_t size, const std::string& extension);

// The check as the scans call it.
HeaderCheck SignatureHeaderCheck();

} // namespace dorvane
