// Preview methods, their detectors on real and damaged pictures, the recognise
// operation, the preview request's limits and codes, and the picture layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ReadResult.h"
#include "base/Texts.h"
#include "engine/DataSink.h"
#include "engine/FileInfo.h"
#include "view/HeaderPreviewTarget.h"
#include "view/ImageHeaders.h"
#include "view/PictureFiles.h"
#include "view/PreviewDetectors.h"
#include "view/PreviewMethods.h"
#include "view/PreviewRenderers.h"
#include "view/PreviewRequest.h"

namespace dorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ReadPicture;

// The bytes of a literal, embedded NULs included.
template <std::size_t N>
Bytes Of(const char (&s)[N]) {
    // N - 1 drops only the terminating NUL, so embedded NULs, such as the zeros of a PNG header,
    // stay in the bytes.
    return Bytes(s, s + N - 1);
}

// Runs Detect without forced hex on a fresh work area and gives the accepting method's type name,
// or empty when Detect returns no renderer.
std::string Accepting(const PreviewMethods& m, const Bytes& content, std::string_view ext = ".bin") {
    TWorkAreaData area;
    return m.Detect(ext, content, false, area) ? area.typeName : "";
}

class PreviewMethodsTest : public ::testing::Test {
  protected:
    // Every test starts from the standard methods, registered here in the constructor.
    PreviewMethodsTest() { RegisterStandardMethods(methods); }
    PreviewMethods methods;
};

// The hex dump is searched last and the image/unknown method just before it, so both serve only
// content that no specific detector takes.
TEST_F(PreviewMethodsTest, SearchOrderIsTheReverseOfRegistration) {
    EXPECT_EQ(methods.SearchOrder(),
              (std::vector<std::string_view>{"image/png", "image/jpeg", "image/gif", "image/x-bmp",
                                             "text/plain", "image/unknown", "hex/plain"}));
}

TEST_F(PreviewMethodsTest, RealPicturesGoToTheirMethods) {
    struct Case {
        const char* file;
        const char* type;
        PixelSize size;
    };
    for (const Case& c :
         {Case{"flower.jpg", "image/jpeg", {480, 360}}, Case{"sugarshack.mpo", "image/jpeg", {640, 480}},
          Case{"pil123p.png", "image/png", {162, 150}}, Case{"hopper_resized.gif", "image/gif", {64, 64}},
          Case{"made_here_rose_pal8_bmp3.bmp", "image/x-bmp", {70, 46}},
          Case{"made_here_rose_bmp2.bmp", "image/x-bmp", {70, 46}}}) {
        SCOPED_TRACE(c.file);
        const Bytes b = ReadPicture(c.file);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(Accepting(methods, b), c.type);
        // Every type other than JPEG, PNG and GIF maps to BMP, which covers both BMP cases.
        const std::string format = c.type == std::string("image/jpeg")  ? "JPEG"
                                   : c.type == std::string("image/png") ? "PNG"
                                   : c.type == std::string("image/gif") ? "GIF"
                                                                        : "BMP";
        // HeaderPictureSize reads the dimensions from the header alone, and PictureFits must also
        // accept each real file.
        EXPECT_EQ(HeaderPictureSize(format, b), c.size);
        EXPECT_TRUE(PictureFits(format, b));
    }
    // Progressive frames are not the JPEG method's, and nothing else takes them.
    EXPECT_EQ(Accepting(methods, ReadPicture("made_here_flower_progressive.jpg")), "");
}

TEST_F(PreviewMethodsTest, DetectorRules) {
    struct Case {
        const char* what;
        Bytes content;
        const char* type;
    };
    // Only the first two bytes are changed, to M and Z. Compare the case below, where a frame
    // after two zero bytes is accepted.
    Bytes jpegAfterMz = ReadPicture("flower.jpg");
    jpegAfterMz[0] = 'M';
    jpegAfterMz[1] = 'Z';
    // The literal is split so that \x01 ends before cdef; written as one piece, the hex escape
    // would take in the hex digits c, d, e and f that follow it.
    Bytes binary = Of("ab\x01"
                      "cdef");
    // Nine GIF bytes are too few, and thirteen BM bytes fall through to text. Text needs at least
    // four printable bytes: control bytes, DEL and 0xFF refuse it, while bytes such as 0xE9 pass.
    // A UTF-8 mark accepts whatever follows, and UTF-16 marks and a PDF start are refused.
    const std::vector<Case> cases = {
        {"PNG signature alone", Of("\x89PNG"), "image/png"},
        {"GIF needs 10 bytes", Of("GIF89a\x01\x00\x01"), ""},
        {"GIF of 10 bytes", Of("GIF89a\x01\x00\x01\x00"), "image/gif"},
        {"BMP needs 14 bytes", Of("BM3456789012X"), "text/plain"},
        {"BMP of 14 bytes", Of("BM345678901234"), "image/x-bmp"},
        {"JPEG walk after MZ", jpegAfterMz, ""},
        {"baseline frame of height 0", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 0, 1, 0, 1, 1}, ""},
        {"frame found from offset 2 on", Bytes{0, 0, 0xFF, 0xC0, 0, 11, 8, 0, 2, 0, 3, 1, 1}, "image/jpeg"},
        {"segment length past the end", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 0xFF, 0xC0}, ""},
        {"frame cut inside its size", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0}, ""},
        {"three printable bytes", Of("abc"), ""},
        {"four printable bytes", Of("abcd"), "text/plain"},
        {"PDF is not text", Of("%PDF-1.4\n"), ""},
        {"UTF-16 LE mark", Of("\xFF\xFEh\0i\0"), ""},
        {"UTF-16 BE mark", Of("\xFE\xFF\0h\0i"), ""},
        {"UTF-8 mark then anything", Of("\xEF\xBB\xBF\x01\x02"), "text/plain"},
        {"control byte", binary, ""},
        {"DEL", Of("abc\x7F"), ""},
        {"byte 255", Of("abc\xFF"), ""},
        {"latin-1 letters", Of("na\xEFve caf\xE9"), "text/plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Accepting(methods, c.content), c.type) << c.what;

    // Only the first 512 bytes are tested.
    Bytes late(600, 'a');
    late[550] = 0;
    EXPECT_EQ(Accepting(methods, late), "text/plain");
    late[511] = 0;
    EXPECT_EQ(Accepting(methods, late), "");
}

// Admin mode adds the hex dump as an accepting fallback for content nothing else takes, though
// empty content is still refused. Forced hex picks RenderHex even for a valid JPEG.
TEST_F(PreviewMethodsTest, AdminModeAndForcedHexFallThroughToTheDump) {
    const Bytes pdf = Of("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    EXPECT_EQ(Accepting(methods, pdf), "");
    methods.SetAdminMode(true);
    EXPECT_EQ(Accepting(methods, pdf), "hex/plain");
    EXPECT_EQ(Accepting(methods, {}), "");
    methods.SetAdminMode(false);

    TWorkAreaData area;
    EXPECT_EQ(methods.Detect(".jpg", ReadPicture("flower.jpg"), true, area), &RenderHex);
    EXPECT_EQ(area.typeName, "hex/plain");
}

// The thumbnail method passes the content, the extension as given (upper case kept) and a bitmap
// to fill. A true return makes it accept the progressive JPEG that the JPEG method refuses.
TEST_F(PreviewMethodsTest, ThumbnailMethodServesWhatNoOtherTakes) {
    PreviewMethods withShell;
    std::string askedFor;
    RegisterStandardMethods(withShell,
                            [&](std::span<const std::uint8_t>, std::string_view ext, Bytes& bitmap) {
                                askedFor = ext;
                                bitmap = ReadPicture("made_here_rose_bmp2.bmp");
                                return true;
                            });
    TWorkAreaData area;
    const Bytes progressive = ReadPicture("made_here_flower_progressive.jpg");
    EXPECT_EQ(withShell.Detect(".JPG", progressive, false, area), &RenderThumbnail);
    EXPECT_EQ(askedFor, ".JPG");
    EXPECT_EQ(area.typeName, "image/unknown");
    // The recognise operation never asks the shell.
    askedFor.clear();
    // Recognise takes a pointer and a length and refuses the progressive file, with the shell
    // callback left uncalled.
    EXPECT_FALSE(withShell.Recognise(progressive.data(), progressive.size(), ".jpg"));
    EXPECT_TRUE(askedFor.empty());
}

// The hook signature matches the plain function. The extension given need not match the format:
// PNG, GIF and BMP content all pass with ".jpg".
TEST(Recognise, HeaderCheckHookAcceptsLivePicturesAndRefusesOverwrittenOnes) {
    std::function<bool(const std::uint8_t*, std::size_t, const std::string&)> hook = RecogniseImageHeader;
    for (const char* file : {"flower.jpg", "pil123p.png", "hopper_resized.gif", "made_here_rose_bmp2.bmp"}) {
        Bytes b = ReadPicture(file);
        b.resize(std::min<std::size_t>(b.size(), 65536)); // the first clusters the analyser reads
        EXPECT_TRUE(hook(b.data(), b.size(), ".jpg")) << file;
    }
    // A zero-filled block, an ELF header padded with zeros, and a null pointer with length 0 are
    // all refused.
    const Bytes zeros(4096, 0);
    EXPECT_FALSE(hook(zeros.data(), zeros.size(), ".jpg"));
    Bytes elf = Of("\x7F"
                   "ELF\x02\x01\x01");
    elf.resize(4096, 0);
    EXPECT_FALSE(hook(elf.data(), elf.size(), ".png"));
    EXPECT_FALSE(hook(nullptr, 0, ".gif"));
    // Text where a picture stood still counts as recognised content.
    const Bytes text = Of("Dear John,\r\nthe photos are attached.\r\n");
    EXPECT_TRUE(hook(text.data(), text.size(), ".jpg"));
}

// --- picture layout ---------------------------------------------------------------

TEST(PictureLayout, ScalingRule) {
    struct Case {
        PixelSize in, out;
    };
    // 10x20 grows until the longer side is 64: x3.2 gives 32x64. 2000x1000 shrinks until it is
    // 300, giving 300x150. 301x7 gives 300x6, as 7x300/301 = 6.98 is cut down. 1x63 gives 1x64, as
    // 64/63 also cuts to 1. 0x0 becomes 1x1, while 0x5 keeps its zero width.
    for (const Case& c : {Case{{10, 20}, {32, 64}}, Case{{2000, 1000}, {300, 150}}, Case{{0, 0}, {1, 1}},
                          Case{{0, 5}, {0, 64}}, Case{{64, 10}, {64, 10}}, Case{{300, 300}, {300, 300}},
                          Case{{301, 7}, {300, 6}}, Case{{1, 63}, {1, 64}}}) {
        EXPECT_EQ(ScaledPictureSize(c.in), c.out) << c.in.width << "x" << c.in.height;
    }
}

// preview is declared after methods and texts, so both exist when it is constructed; the standard
// methods are registered afterwards, in the constructor body.
class PreviewRequestTest : public ::testing::Test {
  protected:
    PreviewRequestTest() { RegisterStandardMethods(methods); }

    // Only name, size and drive letter are set; the letter chooses the size limit, and 'a' has a
    // lower one.
    FileInfo File(const std::string& name, std::int64_t size, char letter = 'c') {
        FileInfo f;
        f.Name = name;
        f.Size = size;
        f.DriveLetter = letter;
        return f;
    }
    // A reader that delivers content, whatever the record says.
    TPreview::ContentReader Delivering(const Bytes& content) {
        // The content is captured by value, so the reader stays usable after the caller's vector
        // is gone. It reports kReadWriteFailed when the sink refuses the write.
        return [content](const FileInfo&, DataSink& sink) {
            return sink.Write(content.data(), content.size()) ? kReadOk : kReadWriteFailed;
        };
    }
    // The target is reset first, so its lines come only from this request; 500 is the width the
    // target later reports back.
    int Preview(const FileInfo& f, const Bytes& content, bool hex = false) {
        target = HeaderPreviewTarget();
        return preview.PreviewFile(f, Delivering(content), target, 500, hex);
    }

    Texts texts;
    PreviewMethods methods;
    TPreview preview{methods, texts};
    HeaderPreviewTarget target;
};

TEST_F(PreviewRequestTest, SizeLimitsAndReadFailures) {
    const Bytes text = Of("hello world");
    // 4,194,304 bytes is 4 MiB and is allowed, while one byte more is too large. On drive a the
    // limit is 102,400 bytes, or 100 KiB. Size 0 gives kPreviewEmpty whatever the reader delivers,
    // and an empty delivery for an 11-byte record is a read error.
    EXPECT_EQ(Preview(File("a.txt", 0), text), kPreviewEmpty);
    EXPECT_EQ(Preview(File("a.txt", 4'194'305), text), kPreviewTooLarge);
    EXPECT_EQ(Preview(File("a.txt", 4'194'304), text), kPreviewShown);
    EXPECT_EQ(Preview(File("a.txt", 102'401, 'a'), text), kPreviewTooLarge); // the floppy's limit
    EXPECT_EQ(Preview(File("a.txt", 102'400, 'a'), text), kPreviewShown);
    EXPECT_EQ(Preview(File("a.txt", 11), {}), kPreviewReadError);
    // A reader that raises is a read error, and its text is heard.
    std::vector<std::string> failures;
    preview.onFailure = [&](const std::string& what) { failures.push_back(what); };
    EXPECT_EQ(preview.PreviewFile(
                  File("a.txt", 11),
                  [](const FileInfo&, DataSink&) -> int { throw std::runtime_error("gone"); }, target, 500,
                  false),
              kPreviewReadError);
    EXPECT_EQ(failures, std::vector<std::string>{"gone"});
    // Five control bytes with extension .bin leave no method, not even text.
    EXPECT_EQ(Preview(File("a.bin", 5), Bytes{1, 2, 3, 4, 5}), kPreviewNoMethod);
    // What a reader disowns is no content; the start of a file whose later part could not
    // be read still is.
    const auto failing = [&](int code) {
        return preview.PreviewFile(
            File("a.txt", 11),
            [&](const FileInfo&, DataSink& sink) { return sink.Write(text.data(), text.size()) ? code : -1; },
            target, 500, false);
    };
    EXPECT_EQ(failing(kReadRecordBroken), kPreviewReadError);
    EXPECT_EQ(failing(kReadStopped), kPreviewReadError);
    EXPECT_EQ(failing(kReadVolumeError), kPreviewShown);
}

// Measuring decodes nothing and only records how many dump lines it receives.
TEST_F(PreviewRequestTest, ContentIsHeldToTheLimitWhateverTheReaderDelivers) {
    std::size_t kept = 0;
    struct Measuring final : PreviewTarget {
        std::size_t& kept;
        explicit Measuring(std::size_t& k) : kept(k) {}
        std::optional<PixelSize> DecodePicture(std::string_view, std::span<const std::uint8_t>) override {
            return {};
        }
        void DrawPicture(int, int) override {}
        void DrawInfoColumn(const std::vector<std::string>&) override {}
        void DrawText(const std::vector<std::string>&, int) override {}
        void DrawHexDump(const std::vector<std::string>& lines) override { kept = lines.size(); }
    } measuring(kept);
    const Bytes flood(200'000, 'x');
    // The record says 100 bytes on drive a, but the reader floods 200,000. The forced dump still
    // gets 64 lines, the same count as the JPEG dump in TextAndForcedHex.
    EXPECT_EQ(preview.PreviewFile(File("a.txt", 100, 'a'), Delivering(flood), measuring, 500, true),
              kPreviewShown);
    EXPECT_EQ(kept, 64u);
    // The floppy limit applied to what was read: the picture of it cannot see more.
    Bytes seen;
    // The sink accepts 102,400 bytes and then refuses, so the wrapped reader reports
    // kReadWriteFailed. Written tells how much got in, and the returned 0 still ends in a shown
    // preview.
    EXPECT_EQ(preview.PreviewFile(
                  File("a.txt", 100, 'a'),
                  [&](const FileInfo& f, DataSink& sink) {
                      EXPECT_EQ(Delivering(flood)(f, sink), kReadWriteFailed); // cut at the limit
                      seen.resize(static_cast<std::size_t>(sink.Written()));
                      return 0;
                  },
                  measuring, 500, true),
              kPreviewShown);
    EXPECT_EQ(seen.size(), 102'400u);
}

TEST_F(PreviewRequestTest, PicturesGetSizeExifAndInfoColumn) {
    // 480x360 is scaled to 300 wide, and 360x300/480 = 225 high. The size line comes before the
    // EXIF date and camera lines.
    ASSERT_EQ(Preview(File("flower.jpg", 32764), ReadPicture("flower.jpg")), kPreviewShown);
    EXPECT_EQ(target.Lines(),
              (std::vector<std::string>{"Detected format: JPEG", "Image Dimensions: 480 x 360",
                                        "Date: 2003:12:14 12:01:44", "Camera: Canon Canon PowerShot S40"}));
    EXPECT_EQ(target.PictureSize(), (PixelSize{300, 225}));
    EXPECT_EQ(target.Width(), 500);

    // 70x46 is neither under 64 on its longer side nor over 300, so it keeps its size, and this
    // BMP gets no EXIF lines.
    ASSERT_EQ(Preview(File("rose.bmp", 9778), ReadPicture("made_here_rose_bmp2.bmp")), kPreviewShown);
    EXPECT_EQ(target.Lines(),
              (std::vector<std::string>{"Detected format: BMP", "Image Dimensions: 70 x 46"}));
    EXPECT_EQ(target.PictureSize(), (PixelSize{70, 46}));

    ASSERT_EQ(Preview(File("x.gif", 5226), ReadPicture("hopper_resized.gif")), kPreviewShown);
    EXPECT_EQ(target.Lines()[0], "Detected format: GIF");
}

TEST_F(PreviewRequestTest, DamagedPicturesSayCorruptedWithoutDecoding) {
    // A BMP header claiming 60,000 x 60,000 pixels of 24 bits in 54 bytes.
    Bytes bmp(54, 0);
    // put writes little-endian, the BMP byte order. The offsets are 2 for file size, 10 for pixel
    // data start, 14 for header size, 18 for width, 22 for height, 26 for planes and 28 for bits
    // per pixel.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, 54);
    put(10, 54);
    put(14, 40);
    put(18, 60'000);
    put(22, 60'000);
    bmp[26] = 1;
    bmp[28] = 24;
    // 60,000 x 60,000 pixels at 3 bytes each need about 10.8 billion bytes, against 54 present.
    EXPECT_FALSE(PictureFits("BMP", bmp));

    int decodes = 0;
    struct Counting final : PreviewTarget {
        int& decodes;
        std::vector<std::string> info;
        explicit Counting(int& d) : decodes(d) {}
        std::optional<PixelSize> DecodePicture(std::string_view, std::span<const std::uint8_t>) override {
            ++decodes;
            return PixelSize{1, 1};
        }
        void DrawPicture(int, int) override {}
        void DrawInfoColumn(const std::vector<std::string>& lines) override { info = lines; }
        void DrawText(const std::vector<std::string>&, int) override {}
        void DrawHexDump(const std::vector<std::string>&) override {}
    } counting(decodes);
    // DecodePicture would report a 1x1 picture, but the count stays 0: the header check refuses
    // first, and the info column says only "Corrupted BMP image".
    EXPECT_EQ(preview.PreviewFile(File("big.bmp", 54), Delivering(bmp), counting, 500, false), kPreviewShown);
    EXPECT_EQ(decodes, 0);
    EXPECT_EQ(counting.info, std::vector<std::string>{"Corrupted BMP image"});

    // PNG sides of 2^32 - 1 each.
    Bytes png = Of("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x08\x02\0\0\0");
    // PngSize returns the IHDR width and height unchanged as unsigned 32-bit values.
    EXPECT_EQ(PngSize(png), (PixelSize{0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_FALSE(PictureFits("PNG", png));

    // A small BMP header whose rows lie past the end is refused too.
    put(18, 100);
    put(22, 100);
    EXPECT_FALSE(PictureFits("BMP", bmp));

    // Truncated real pictures: what the header still tells, or the corrupted line.
    struct Case {
        const char* file;
        std::size_t keep;
        const char* line;
    };
    // At 20 bytes the PNG is cut inside IHDR: its 8 signature, 4 length and 4 type bytes end at
    // 16, which leaves only the width. Ten GIF bytes hold the 6-byte signature plus both 2-byte
    // sides, enough to name the format. Sixteen BMP bytes stop inside the header.
    for (const Case& c : {Case{"pil123p.png", 20, "Corrupted PNG image"},
                          Case{"hopper_resized.gif", 10, "Detected format: GIF"},
                          Case{"made_here_rose_bmp2.bmp", 16, "Corrupted BMP image"}}) {
        Bytes b = ReadPicture(c.file);
        b.resize(c.keep);
        EXPECT_EQ(Preview(File(c.file, static_cast<std::int64_t>(c.keep)), b), kPreviewShown) << c.file;
        ASSERT_FALSE(target.Lines().empty());
        EXPECT_EQ(target.Lines()[0], c.line) << c.file;
    }
}

TEST_F(PreviewRequestTest, TextAndForcedHex) {
    // Lines split at CRLF and at a bare LF alike, and the text is drawn at the full 500 width.
    ASSERT_EQ(Preview(File("a.txt", 20), Of("one\r\ntwo\nthree")), kPreviewShown);
    EXPECT_EQ(target.Lines(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(target.Width(), 500);

    // Forced hex passes over the JPEG method. Each dump line starts with an offset, a colon and a
    // space, then the bytes in lower-case hex.
    const Bytes flower = ReadPicture("flower.jpg");
    ASSERT_EQ(Preview(File("flower.jpg", 32764), flower, true), kPreviewShown);
    ASSERT_EQ(target.Lines().size(), 64u);
    EXPECT_EQ(target.Lines()[0].substr(0, 17), "000: ff d8 ff e0 ");
}

// Throwing fails in DrawText with a message and in DrawInfoColumn with bad_alloc. For this text
// file the request ends as kPreviewCorrupt, and only the "no font" message reaches onFailure.
TEST_F(PreviewRequestTest, RendererFailureIsCode4AndRequestsDoNotNest) {
    struct Throwing final : PreviewTarget {
        std::optional<PixelSize> DecodePicture(std::string_view, std::span<const std::uint8_t>) override {
            return {};
        }
        void DrawPicture(int, int) override {}
        void DrawInfoColumn(const std::vector<std::string>&) override { throw std::bad_alloc(); }
        void DrawText(const std::vector<std::string>&, int) override { throw std::runtime_error("no font"); }
        void DrawHexDump(const std::vector<std::string>&) override {}
    } throwing;
    std::vector<std::string> failures;
    preview.onFailure = [&](const std::string& what) { failures.push_back(what); };
    EXPECT_EQ(preview.PreviewFile(File("a.txt", 4), Delivering(Of("text")), throwing, 500, false),
              kPreviewCorrupt);
    EXPECT_EQ(failures, std::vector<std::string>{"no font"});

    // The reader starts a second request on the same preview while the first is still running, and
    // the outer request still completes and draws "text".
    int inner = -1;
    EXPECT_EQ(preview.PreviewFile(
                  File("a.txt", 4),
                  [&](const FileInfo& f, DataSink& sink) {
                      inner = preview.PreviewFile(f, Delivering(Of("text")), target, 500, false);
                      return Delivering(Of("text"))(f, sink);
                  },
                  target, 500, false),
              kPreviewShown);
    EXPECT_EQ(inner, kPreviewShown); // returned at once, nothing done
    EXPECT_EQ(target.Lines(), std::vector<std::string>{"text"});
}

} // namespace
} // namespace dorvane
