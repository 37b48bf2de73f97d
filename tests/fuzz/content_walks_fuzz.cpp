// Fuzzes the structure walks that measure carved files, over an input taken as one file:
// JPEG markers, GIF blocks, TIFF directories, RAR blocks and the BMP header forms, each
// read through a small window (so loads happen often) and through a large one.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "content/BmpHeader.h"
#include "content/GifWalk.h"
#include "content/JpegWalk.h"
#include "content/RarWalk.h"
#include "content/TiffWalk.h"

namespace {

struct CountBlocks final : dorvane::RarBlocks {
    std::uint64_t blocks = 0;
    void Block(const dorvane::RarBlock&) override { ++blocks; }
};

struct CountPieces final : dorvane::TiffPieces {
    std::uint64_t end = 0;
    void Piece(const dorvane::TiffPiece& p) override { end += p.length; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvane;
    static std::vector<std::uint8_t> scratch(0x420000);
    static std::vector<std::uint64_t> directories;
    MemoryContent file({data, size});
    for (const std::size_t ahead : {std::size_t{64}, std::size_t{0x10000}}) {
        {
            ByteWindow w(file, scratch, ahead);
            (void)FindJpegEnd(w, 0x1000000);
        }
        {
            ByteWindow w(file, scratch, ahead);
            (void)FindGifEnd(w, 0x800000);
        }
        {
            ByteWindow w(file, scratch, ahead);
            CountPieces pieces;
            (void)WalkTiff(w, 0x8000000, directories, pieces);
        }
        {
            ByteWindow w(file, scratch, ahead);
            CountBlocks blocks;
            (void)FindRarEnd(w, &blocks);
        }
    }
    if (const auto h = ReadBmpHeader(ByteReader(data, size))) (void)BmpRowBytes(*h);
    return 0;
}
