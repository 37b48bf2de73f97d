// Fuzzes the content checks: the input is taken as a file of every checked kind in turn
// (JPEG and PNG through their decoders, ZIP with its inflated entries, RAR, 7z, PDF with
// its cross-reference streams, GIF, BMP and TIFF).

#include <cstddef>
#include <cstdint>

#include "content/ContentCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvane;
    static ContentChecker checker;
    MemoryContent file({data, size});
    for (const ContentKind kind :
         {ContentKind::Jpeg, ContentKind::Png, ContentKind::Gif, ContentKind::Bmp, ContentKind::Tiff,
          ContentKind::Zip, ContentKind::Rar, ContentKind::SevenZip, ContentKind::Pdf})
        (void)checker.Check(kind, file, size);
    return 0;
}
