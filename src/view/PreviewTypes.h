#pragma once
// Shared pieces of the preview: result codes, the work area a detector hands to its
// renderer, and the target a renderer draws on. The engine decides what a preview
// shows (which lines, which picture size); the target does the pixels, so the desktop
// program implements it with its own image decoders and fonts.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

class Texts;

// Result of a preview request; the pane shows text PreviewResultBase + code for 1..5.
enum PreviewResult : int {
    kPreviewShown = 0,
    kPreviewEmpty = 1,
    kPreviewTooLarge = 2,
    kPreviewReadError = 3,
    kPreviewCorrupt = 4, // the renderer failed
    kPreviewNoMethod = 5,
};

namespace preview_type {
inline constexpr std::string_view kHex = "hex/plain";
inline constexpr std::string_view kUnknownImage = "image/unknown";
inline constexpr std::string_view kText = "text/plain";
inline constexpr std::string_view kBmp = "image/x-bmp";
inline constexpr std::string_view kGif = "image/gif";
inline constexpr std::string_view kJpeg = "image/jpeg";
inline constexpr std::string_view kPng = "image/png";
} // namespace preview_type

struct PixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What a renderer draws on. Layout constants of the desktop program's drawing: the info
// column is 195 pixels of word-wrapped "Arial" text in a strip that widens the target
// by 200; text previews use "Arial" word-wrapped to the given width; hex dumps use
// "Courier New", 3 pixels of margin, the target as wide as the widest line + 6 and
// 3 + lines x the height of "Ag" tall.
class PreviewTarget {
  public:
    virtual ~PreviewTarget() = default;
    // Decodes a picture ("PNG", "JPEG", "GIF", "BMP", or a "Thumbnail" bitmap); its size,
    // or nothing when the decoder refuses the bytes.
    virtual std::optional<PixelSize> DecodePicture(std::string_view format,
                                                   std::span<const std::uint8_t> bytes) = 0;
    // Makes the target exactly width x height and stretches the decoded picture onto it.
    virtual void DrawPicture(int width, int height) = 0;
    // Widens the target by 200 pixels (taller if the text needs it) and draws the lines
    // in the info column at its right.
    virtual void DrawInfoColumn(const std::vector<std::string>& lines) = 0;
    // Text lines, word-wrapped to width; the target gets that width and the text's height.
    virtual void DrawText(const std::vector<std::string>& lines, int width) = 0;
    // Lines of a hex dump in a fixed-pitch font.
    virtual void DrawHexDump(const std::vector<std::string>& lines) = 0;
};

struct TWorkAreaData;
// Draws the work area on the target. Throws when it cannot (the request's code 4).
using PreviewRenderer = void (*)(PreviewTarget& target, const TWorkAreaData& area);

// Made by the accepting detector, owned by the request, released after rendering.
struct TWorkAreaData {
    std::string typeName; // the accepting method's, or "hex/plain" when forced
    std::span<const std::uint8_t> content;
    PreviewRenderer renderer = nullptr;
    std::vector<std::uint8_t> thumbnail; // "image/unknown" only: the bitmap the platform made
    int width = 0;                       // width available in the pane
    const Texts* texts = nullptr;
};

// What a detector is offered.
struct DetectInput {
    std::string_view extension; // with its dot, as in the name
    std::span<const std::uint8_t> content;
    bool forced = false; // the hex view was asked for
    bool admin = false;  // the program runs in admin mode
};

// Accepts the content by returning its renderer (and filling area's extras), or declines
// with nullptr.
using PreviewDetector = std::function<PreviewRenderer(const DetectInput& input, TWorkAreaData& area)>;

} // namespace dorvane
