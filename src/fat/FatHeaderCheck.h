#pragma once
// Whether the first cluster of a deleted picture still starts like a picture. Stands in
// for asking the preview modules until they exist.

#include <cstdint>
#include <span>
#include <string_view>

namespace dorvane {

// True for the extensions the check covers (.JPG .JPEG .BMP .PNG .GIF, any case).
bool HeaderCheckedExtension(std::string_view ext);
// ext with its dot and case as in the name.
bool ImageHeaderAccepted(std::span<const std::uint8_t> head, std::string_view ext);

} // namespace dorvane
