#pragma once
// A preview target without pixels: pictures "decode" from their headers, and what
// would be drawn is kept as lines and sizes. The command line prints it; tests read it.

#include "view/PreviewTypes.h"

namespace dorvane {

class HeaderPreviewTarget final : public PreviewTarget {
  public:
    std::optional<PixelSize> DecodePicture(std::string_view format,
                                           std::span<const std::uint8_t> bytes) override;
    void DrawPicture(int width, int height) override;
    void DrawInfoColumn(const std::vector<std::string>& lines) override;
    void DrawText(const std::vector<std::string>& lines, int width) override;
    void DrawHexDump(const std::vector<std::string>& lines) override;

    // The lines drawn: the info column of a picture, or the text or dump lines.
    const std::vector<std::string>& Lines() const { return lines_; }
    // Pixel width of the picture with its info column (the picture alone: PictureSize).
    int Width() const { return width_; }
    PixelSize PictureSize() const { return picture_; }
    bool DrewPicture() const { return drewPicture_; }

  private:
    std::vector<std::string> lines_;
    PixelSize picture_;
    int width_ = 0;
    bool drewPicture_ = false;
};

} // namespace dorvane
