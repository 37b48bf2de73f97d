#pragma once
// The preview target of the desktop program: pictures decoded by Qt's image readers,
// text in "Arial" and dumps in "Courier New" (or the closest fonts the system has),
// drawn into one image the pane shows.

#include <QFont>
#include <QImage>

#include "view/PreviewMethods.h"
#include "view/PreviewTypes.h"

namespace dorvane::ui {

class QtPreviewTarget final : public PreviewTarget {
  public:
    QtPreviewTarget();

    std::optional<PixelSize> DecodePicture(std::string_view format,
                                           std::span<const std::uint8_t> bytes) override;
    void DrawPicture(int width, int height) override;
    void DrawInfoColumn(const std::vector<std::string>& lines) override;
    void DrawText(const std::vector<std::string>& lines, int width) override;
    void DrawHexDump(const std::vector<std::string>& lines) override;

    const QImage& Image() const { return image_; }
    void Clear();

    static QFont TextFont();
    static QFont HexFont();

  private:
    QImage decoded_;
    QImage image_;
};

// "image/unknown": any picture Qt can read, fitted into 300 x 300 and handed over as a
// BMP file.
ThumbnailProvider QtThumbnails();

} // namespace dorvane::ui
