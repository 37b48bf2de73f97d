#pragma once
// The content tests of the preview methods: does this content belong to the method?

#include <cstdint>
#include <span>

namespace dorvane {

bool LooksLikePng(std::span<const std::uint8_t> content);
// Not "MZ" at the start, and the marker walk reaches a baseline frame of non-zero height.
bool LooksLikeJpeg(std::span<const std::uint8_t> content);
bool LooksLikeGif(std::span<const std::uint8_t> content);
bool LooksLikeBmp(std::span<const std::uint8_t> content);
// At least 4 bytes; not "%PDF", no UTF-16 byte-order mark; then a UTF-8 byte-order mark,
// or the first 512 bytes all tab, line feed, carriage return or printable (not 127, 255).
bool LooksLikeText(std::span<const std::uint8_t> content);

} // namespace dorvane
