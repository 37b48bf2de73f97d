/*
 * Renders previews into one QImage with Qt. DecodePicture keeps a decoded source in decoded_, and
 * DrawPicture scales it onto a fresh white canvas. DrawInfoColumn widens whatever image_ holds
 * with a 200-pixel strip of wrapped text on its right. DrawText and DrawHexDump each replace
 * image_ with a canvas sized to their lines, so the order of calls decides what ends up shown.
 * QtThumbnails uses the same decoder to make bounded BMP thumbnails.
 */
#include "ui/QtPreviewTarget.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QStringList>
#include <algorithm>

namespace dorvane::ui {

namespace {

constexpr int kInfoStrip = 200;
constexpr int kInfoText = 195;
constexpr int kHexMargin = 3;
constexpr int kThumbnailSide = 300;
// A picture larger than this is refused before decoding: its pixels alone would be
// gigabytes (the preview content itself is at most 4 MB).
constexpr qint64 kMaxDecodedPixels = 64LL * 1024 * 1024;

// Joins the lines with newlines so Qt can measure and wrap them as one block.
QString Joined(const std::vector<std::string>& lines) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& l : lines)
        list << QString::fromStdString(l);
    return list.join(QLatin1Char('\n'));
}

QImage Blank(int width, int height) {
    // Sizes are raised to at least 1 because a zero-sized QImage is null and cannot be painted on.
    QImage img(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

QImage Decode(std::span<const std::uint8_t> bytes, const char* format) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The size comes from the reader before decoding, so an oversized picture is refused before
    // its pixels are allocated, and an unknown size skips the check. For example, 8192 x 8192 is
    // exactly 67,108,864 pixels and passes, while 8193 x 8192 is refused.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxDecodedPixels) return {};
    return reader.read();
}

} // namespace

QtPreviewTarget::QtPreviewTarget() = default;

QFont QtPreviewTarget::TextFont() {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(13);
    return f;
}

QFont QtPreviewTarget::HexFont() {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(13);
    return f;
}

void QtPreviewTarget::Clear() {
    decoded_ = QImage();
    image_ = QImage();
}

std::optional<PixelSize> QtPreviewTarget::DecodePicture(std::string_view format,
                                                        std::span<const std::uint8_t> bytes) {
    // The thumbnail method hands over a BMP file it made itself.
    const char* qtFormat = format == "PNG"    ? "PNG"
                           : format == "JPEG" ? "JPEG"
                           : format == "GIF"  ? "GIF"
                                              : "BMP";
    decoded_ = Decode(bytes, qtFormat);
    if (decoded_.isNull()) return std::nullopt;
    return PixelSize{decoded_.width(), decoded_.height()};
}

void QtPreviewTarget::DrawPicture(int width, int height) {
    image_ = Blank(width, height);
    // Without a decoded picture the canvas stays blank white at the requested size.
    if (decoded_.isNull()) return;
    QPainter g(&image_);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(QRect(0, 0, width, height), decoded_);
}

void QtPreviewTarget::DrawInfoColumn(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    const QString text = Joined(lines);
    const QFont font = TextFont();
    const QRect need =
        QFontMetrics(font).boundingRect(QRect(0, 0, kInfoText, 100000), Qt::TextWordWrap, text);
    const int oldWidth = image_.isNull() ? 0 : image_.width();
    const int oldHeight = image_.isNull() ? 0 : image_.height();
    // For example, a 300 x 150 picture whose text needs 400 pixels becomes a 500 x 400 image, with
    // the picture at the top left and the text in the rightmost 195 pixels.
    QImage wider = Blank(oldWidth + kInfoStrip, std::max(oldHeight, need.height()));
    QPainter g(&wider);
    if (!image_.isNull()) g.drawImage(0, 0, image_);
    g.setFont(font);
    g.setPen(Qt::black);
    g.drawText(QRect(wider.width() - kInfoText, 0, kInfoText, wider.height()), Qt::TextWordWrap, text);
    g.end();
    image_ = wider;
}

void QtPreviewTarget::DrawText(const std::vector<std::string>& lines, int width) {
    const QString text = Joined(lines);
    const QFont font = TextFont();
    width = std::max(width, 1);
    const QRect need = QFontMetrics(font).boundingRect(QRect(0, 0, width, 1000000), Qt::TextWordWrap, text);
    image_ = Blank(width, need.height());
    QPainter g(&image_);
    g.setFont(font);
    g.setPen(Qt::black);
    g.drawText(QRect(0, 0, width, image_.height()), Qt::TextWordWrap, text);
}

void QtPreviewTarget::DrawHexDump(const std::vector<std::string>& lines) {
    const QFont font = HexFont();
    const QFontMetrics fm(font);
    // The line height is taken from a sample with both an ascender and a descender, so every line
    // gets the same pitch.
    const int lineHeight = fm.boundingRect(QStringLiteral("Ag")).height();
    int widest = 0;
    for (const auto& l : lines)
        widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(l)));
    image_ = Blank(widest + 2 * kHexMargin, kHexMargin + static_cast<int>(lines.size()) * lineHeight);
    QPainter g(&image_);
    g.setFont(font);
    g.setPen(Qt::black);
    int y = kHexMargin;
    for (const auto& l : lines) {
        g.drawText(QRect(kHexMargin, y, widest, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(l));
        y += lineHeight;
    }
}

ThumbnailProvider QtThumbnails() {
    return [](std::span<const std::uint8_t> content, std::string_view, std::vector<std::uint8_t>& bitmap) {
        const QImage img = Decode(content, nullptr);
        if (img.isNull()) return false;
        // Only pictures larger than 300 pixels on a side are scaled down, keeping their aspect
        // ratio; smaller ones keep their size.
        const QImage fitted =
            img.width() > kThumbnailSide || img.height() > kThumbnailSide
                ? img.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : img;
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        if (!fitted.save(&buffer, "BMP")) return false;
        bitmap.assign(out.begin(), out.end());
        return true;
    };
}

} // namespace dorvane::ui
