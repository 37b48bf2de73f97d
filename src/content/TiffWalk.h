#pragma once
// A TIFF's layout, by its directories: every IFD of the chain and those that entries point
// to (sub-IFDs, EXIF, GPS, interoperability), in either byte order, classic or BigTIFF.
// Each stretch of the file the structure names is handed on: the header, each directory,
// each value stored outside its entry, and each strip, tile or JPEG stream of the image.

#include <cstdint>
#include <vector>

#include "content/ContentSource.h"

namespace dorvane {

struct TiffPiece {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool imageData = false; // a strip, a tile or an old-style JPEG stream
};

class TiffPieces {
  public:
    virtual ~TiffPieces() = default;
    virtual void Piece(const TiffPiece& piece) = 0;
};

// limit: directories past it make the file Broken (the caller judges the pieces).
// directories: the walk's work list, kept by the caller so a scan allocates it once.
WalkStatus WalkTiff(ByteWindow& window, std::uint64_t limit, std::vector<std::uint64_t>& directories,
                    TiffPieces& out);

// The two signatures: "II*\0" / "MM\0*" (classic) and "II+\0" / "MM\0+" (BigTIFF).
bool IsTiffSignature(const ByteReader& first);

} // namespace dorvane
