#pragma once
// Pictures of the dialogs from raw-data resources, so that a translation file can
// replace them; the program's own drawing stands in where no resource has one.

#include <QPixmap>
#include <cstdint>
#include <span>

namespace dorvane {
class Texts;
}

namespace dorvane::ui {

// Raw-data resource numbers of the dialogs' pictures.
enum RawPictureId : int {
    kPicFilterBackground = 130,
    kPicSplash = 200,
    kPicReminderBackground = 201,
    kPicReminderButton = 202,
    kPicWizardStrip = 210,
    kPicWizardBanner = 231,
    kPicScanSummary = 232,
    kPicSummaryClose = 233,
    kPicSummaryButton = 234,
    kPicRecoverySummary = 236,
    kPicSplashClose = 250,
};

// Decodes by the first bytes: 0x89 "PNG" a PNG picture, "BM" a bitmap, else JPEG.
QPixmap DecodeRawPicture(std::span<const std::uint8_t> bytes);
// Resource `number` through the text chain, tried twice; the drawn stand-in of that
// number at standIn size when nothing decodes.
QPixmap RawPicture(const Texts& texts, int number, QSize standIn);

} // namespace dorvane::ui
