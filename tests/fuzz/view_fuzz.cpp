// Fuzzes what the preview reads from a found file's bytes: every detector, the picture
// headers, the photo metadata, the text and hex dumps, and whole preview requests with
// and without the hex view.
//
// With bit 0x40 of the first byte, the content is instead a file-type table document
// (a translation may replace the built-in one), loaded and used to classify names.
//
// With bit 0x80 of the first byte, the content is a recycle-bin index instead: an INFO2
// file and a $I file, the latter paired with found items of a bin.
//
// Input: byte 0 picks the extension and the request's flags; the rest is the content.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/Texts.h"
#include "engine/Catalogue.h"
#include "engine/DataSink.h"
#include "engine/FileInfo.h"
#include "view/Exif.h"
#include "view/FileTypeClassifier.h"
#include "view/FileTypeTable.h"
#include "view/HeaderPreviewTarget.h"
#include "view/ImageHeaders.h"
#include "view/PreviewDetectors.h"
#include "view/PreviewMethods.h"
#include "view/PreviewRequest.h"
#include "view/RecycleItemFile.h"
#include "view/Recycler.h"
#include "view/TextDump.h"
#include "view/VistaBinNames.h"

namespace {

using namespace dorvane;

constexpr const char* kExtensions[] = {".jpg", ".png", ".gif", ".bmp", ".txt", ".bin", "", ".JPEG"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const std::span<const std::uint8_t> content(data + 1, size - 1);
    const std::string ext = kExtensions[flags % 8];

    if (flags & 0x80) {
        TRecycler recycler;
        recycler.Load(content);
        (void)recycler.Find("1");
        (void)ReadRecycleItemFile(content);
        Catalogue cat;
        for (const char* name : {"$RA1B2C3.jpg", "$IA1B2C3.jpg", "_IA1B2C3.JPG", "Dc1.jpg"}) {
            FileInfo& f = cat.AddFoundFile(0, 'C');
            f.Name = name;
            f.Size = 4096;
            f.Folder = cat.InternFolder((flags & 1) ? "C:\\RECYCLER\\S-1\\" : "C:\\$Recycle.Bin\\S-1\\");
            cat.CommitFoundFile();
        }
        VistaBinNames().Restore(cat, 0, cat.Count(), {},
                                [&](const FileInfo&, std::vector<std::uint8_t>& out) {
                                    out.assign(content.begin(), content.end());
                                    return true;
                                });
        RecycleBinNames names;
        names.RestoreName(cat.At(3), cat, [&](std::vector<std::uint8_t>& out) {
            out.assign(content.begin(), content.end());
            return true;
        });
        return 0;
    }

    if (flags & 0x40) {
        FileTypeTable table;
        table.Load(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
        FileTypeClassifier classifier(table);
        FileInfo f;
        for (const char* name : {"a.jpg", "b.WKS", "c", "d.", "e.tar.gz"}) {
            f.Name = name;
            classifier.Classify(f);
        }
        for (const TCategoryInfo& c : table.Categories())
            for (const TCategoryGroup& g : c.Groups)
                (void)table.GroupTypeCode(g.Name);
        return 0;
    }

    (void)LooksLikePng(content);
    (void)LooksLikeJpeg(content);
    (void)LooksLikeGif(content);
    (void)LooksLikeBmp(content);
    (void)LooksLikeText(content);
    for (const char* format : {"PNG", "JPEG", "GIF", "BMP"}) {
        (void)HeaderPictureSize(format, content);
        (void)PictureFits(format, content);
    }
    (void)RecogniseImageHeader(content.data(), content.size(), ext);

    static const Texts texts;
    TExif exif;
    exif.Read(content);
    (void)exif.PreviewLines(texts);
    (void)TextPreviewLines(content);
    (void)HexDumpLines(content);

    static const PreviewMethods methods = [] {
        PreviewMethods m;
        RegisterStandardMethods(
            m, [](std::span<const std::uint8_t> c, std::string_view, std::vector<std::uint8_t>& b) {
                b.assign(c.begin(), c.end()); // the content itself as the "thumbnail"
                return true;
            });
        return m;
    }();
    TPreview preview(methods, texts);
    FileInfo file;
    file.Name = "found" + ext;
    file.Size = static_cast<std::int64_t>(content.size());
    file.DriveLetter = (flags & 0x10) ? 'a' : 'c';
    HeaderPreviewTarget target;
    (void)preview.PreviewFile(
        file,
        [&](const FileInfo&, DataSink& sink) {
            (void)sink.Write(content.data(), content.size());
            return 0;
        },
        target, 400, flags & 0x20);
    return 0;
}
