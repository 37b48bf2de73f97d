#include "fat/FatLongName.h"

namespace dorvane {

void FatLongName::AddPiece(const FatDirEntry& e) {
    static constexpr struct { unsigned offset, units; } kParts[3] = {{1, 5}, {14, 6}, {28, 2}};
    Piece& p = pieces_[count_ % kMaxPieces];
    p.length = 0;
    const ByteReader r = e.Reader();
    for (const auto& part : kParts) {
        for (unsigned i = 0; i < part.units; ++i) {
            const char16_t u = static_cast<char16_t>(r.u16(part.offset + 2 * i));
            if (u == 0) break;
            p.units[p.length++] = u;
        }
    }
    ++count_;
}

void FatLongName::Build(std::string& out) const {
    out.clear();
    // Gather the units in name order first, so a surrogate pair split across two
    // pieces still becomes one character.
    std::array<char16_t, kMaxPieces * kUnitsPerPiece> units{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < Pieces(); ++k) {
        const Piece& p = pieces_[(count_ - 1 - k) % kMaxPieces];
        for (std::size_t i = 0; i < p.length; ++i)
            units[n++] = p.units[i];
    }
    AppendUtf16(units.data(), n, out);
}

} // namespace dorvane
