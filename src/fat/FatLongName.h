#pragma once
// A long file name gathered from its pieces. Pieces come in disk order, which is the
// reverse of name order; at most the 20 nearest the short entry are kept (255 units).

#include <array>
#include <cstdint>
#include <string>

#include "base/Utf16.h"
#include "fat/FatDirEntry.h"

namespace dorvane {

class FatLongName {
  public:
    static constexpr std::size_t kMaxPieces = 20;
    static constexpr std::size_t kUnitsPerPiece = 13;

    void Reset() { count_ = 0; }
    // Puts the piece's text in front of the name gathered so far.
    void AddPiece(const FatDirEntry& e);
    std::size_t Pieces() const { return count_ < kMaxPieces ? count_ : kMaxPieces; }
    // The name in UTF-8 (each of a piece's three parts ends at its first U+0000).
    void Build(std::string& out) const;

  private:
    struct Piece {
        std::array<char16_t, kUnitsPerPiece> units{};
        std::uint8_t length = 0;
    };
    // Ring of the most recent pieces: the last one added is the name's start.
    std::array<Piece, kMaxPieces> pieces_{};
    std::size_t count_ = 0;
};

} // namespace dorvane
