/*
 * Loads a dialog picture from a raw-data resource, choosing the decoder from the leading bytes,
 * and falls back to the program's drawn picture at the requested size.
 */
#include "ui/RawPicture.h"

#include "base/Texts.h"
#include "ui/Artwork.h"

namespace dorvane::ui {

QPixmap DecodeRawPicture(std::span<const std::uint8_t> bytes) {
    QPixmap p;
    if (bytes.empty()) return p;
    const char* format = "JPG";
    if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        format = "PNG";
    else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        format = "BMP";
    p.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), format);
    return p;
}

QPixmap RawPicture(const Texts& texts, int number, QSize standIn) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::vector<std::uint8_t> bytes = texts.LoadRawData(number);
        // An empty resource stops the retries; only bytes that fail to decode get the second
        // attempt.
        if (bytes.empty()) break;
        QPixmap p = DecodeRawPicture(bytes);
        if (!p.isNull()) return p;
    }
    return art::DialogPicture(number, standIn);
}

} // namespace dorvane::ui
