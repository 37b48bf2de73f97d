#pragma once
// Picture sizes read from the first bytes of PNG, JPEG, GIF and BMP content, without
// decoding pixels: the JPEG method's marker walk, the command line's "Image Dimensions"
// and the guard that keeps absurd headers away from the decoders.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "view/PreviewTypes.h"

namespace dorvane {

// Pictures larger than this are not handed to a decoder (about 200 MB of pixels).
inline constexpr std::int64_t kMaxPreviewPixels = 50'000'000;

// The JPEG walk: from offset 2, segment after segment while a 0xFF starts one, until a
// baseline frame (0xC0) with a non-zero height; its size then. Progressive frames and
// anything after a byte that is not 0xFF are not looked at.
std::optional<PixelSize> JpegBaselineSize(std::span<const std::uint8_t> content);
std::optional<PixelSize> PngSize(std::span<const std::uint8_t> content);
std::optional<PixelSize> GifSize(std::span<const std::uint8_t> content);
std::optional<PixelSize> BmpSize(std::span<const std::uint8_t> content);
// By format name "PNG", "JPEG", "GIF" or "BMP"; nothing for others or unreadable headers.
std::optional<PixelSize> HeaderPictureSize(std::string_view format, std::span<const std::uint8_t> content);

// False when the header gives a picture no decoder should be asked to build: more than
// kMaxPreviewPixels, or an uncompressed BMP whose pixel rows lie past the content's end.
bool PictureFits(std::string_view format, std::span<const std::uint8_t> content);

} // namespace dorvane
