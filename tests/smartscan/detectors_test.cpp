// The detectors' own rules on small made-up files: limits, rejected headers, and input
// built to make a measure loop or read without end.

#include "smartscan/MemoryStream.h"
#include "smartscan/detectors/Detectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace dorvane {
namespace {

using namespace carve;
using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, std::size_t at, std::string_view s) {
    if (b.size() < at + s.size()) b.resize(at + s.size());
    std::memcpy(b.data() + at, s.data(), s.size());
}
void PutLe(Bytes& b, std::size_t at, std::uint64_t v, int width) {
    if (b.size() < at + width) b.resize(at + width);
    for (int i = 0; i < width; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutBe(Bytes& b, std::size_t at, std::uint64_t v, int width) {
    if (b.size() < at + width) b.resize(at + width);
    for (int i = 0; i < width; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
}

struct Probe {
    CarveContext cx;
    Measurement Run(DetectFn detect, MeasureFn measure, const Bytes& image, std::uint64_t at = 0,
                    std::int32_t typeId = 0) {
        MemoryStream stream(image);
        const ByteReader sector = ByteReader(image.data(), image.size()).sub(at, 512);
        if (!detect(cx, stream, at, sector, typeId)) return {0, 0, false};
        return measure(cx, stream, at, typeId);
    }
};

// A baseline JPEG: SOI, SOF0 of w x h, SOS, scan bytes, EOI.
Bytes Jpeg(std::uint16_t w, std::uint16_t h, std::size_t scanBytes) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08};
    PutBe(b, b.size(), h, 2);
    PutBe(b, b.size(), w, 2);
    for (std::uint8_t x : {1, 1, 0x11, 0, 0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 0x3F, 0})
        b.push_back(x);
    b.resize(b.size() + scanBytes, 0x55);
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

TEST(SmartJpeg, EndAfterTheLastPictureOfAFile) {
    Probe p;
    Bytes one = Jpeg(100, 100, 1000);
    Bytes image = one;
    image.resize(image.size() + 100, 0);
    EXPECT_EQ(p.Run(DetectJpeg, MeasureJpeg, image).size, one.size()) << "ends with its end-of-image marker";
    image.resize(one.size() + 100, 0x77);
    EXPECT_EQ(p.Run(DetectJpeg, MeasureJpeg, image).size, one.size()) << "whatever follows";

    // A second picture directly behind the first (its APP1 marker follows the EOI).
    Bytes two = one;
    const Bytes second = {0xFF, 0xE1, 0x00, 0x04, 0xAB, 0xCD, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0xFF, 0xD9};
    two.insert(two.end(), second.begin(), second.end());
    image = two;
    image.resize(image.size() + 100, 0);
    EXPECT_EQ(p.Run(DetectJpeg, MeasureJpeg, image).size, two.size());

    // A segment between two scans that holds FF D9 in its data does not end the file;
    // stuffed zeros, restart markers and fill bytes in the scan data do not either.
    Bytes scans = Jpeg(100, 100, 10);
    scans.resize(scans.size() - 2); // no end yet
    for (std::uint8_t x : {0xFF, 0x00, 0x12, 0xFF, 0xD3, 0x34, 0xFF, 0xFF, 0xD4, 0xFF, 0xFE, 0x00,
                           0x06, 0xFF, 0xD9, 0xFF, 0xD9, 0xFF, 0xDA, 0x00, 0x02, 0x56, 0xFF, 0xD9})
        scans.push_back(x);
    image = scans;
    image.resize(image.size() + 100, 0x77);
    EXPECT_EQ(p.Run(DetectJpeg, MeasureJpeg, image).size, scans.size());
}

TEST(SmartJpeg, BaselineSizeLimitsTheSearch) {
    Probe p;
    // 100 x 100 cannot take 4 MiB: no end in the first chunk, and no second chunk.
    Bytes big = Jpeg(100, 100, 0x400000);
    EXPECT_FALSE(p.Run(DetectJpeg, MeasureJpeg, big).valid);
    Bytes large = Jpeg(2000, 2000, 0x400000);
    EXPECT_EQ(p.Run(DetectJpeg, MeasureJpeg, large).size, large.size());
    // No end at all: the 16 MiB limit ends the search.
    Bytes endless = Jpeg(4000, 4000, 0x1100000);
    endless.resize(endless.size() - 2);
    EXPECT_FALSE(p.Run(DetectJpeg, MeasureJpeg, endless).valid);
}

TEST(SmartBmp, HeaderLimits) {
    struct Case {
        std::uint32_t size;
        std::int32_t width, height;
        bool valid;
    };
    const Case cases[] = {{600, 10, 10, true},       {600, 10, -10, false}, {600, 10001, 10, false},
                          {600, 10000, 1, true},     {0, 10, 10, false},    {0x2000001, 10, 10, false},
                          {0x2000000, 10, 10, true}, {600, 0, 10, false}};
    Probe p;
    for (const Case& c : cases) {
        Bytes b(600, 0);
        Put(b, 0, "BM");
        PutLe(b, 2, c.size, 4);
        PutLe(b, 18, static_cast<std::uint32_t>(c.width), 4);
        PutLe(b, 22, static_cast<std::uint32_t>(c.height), 4);
        const Measurement m = p.Run(DetectBmp, MeasureBmp, b);
        EXPECT_EQ(m.valid, c.valid) << c.size << " " << c.width << "x" << c.height;
        if (c.valid) {
            EXPECT_EQ(m.size, c.size);
        }
    }
    EXPECT_FALSE(p.Run(DetectBmp, MeasureBmp, Bytes{'B', 'M', 1, 2, 0, 0}).valid) << "fewer than 512 bytes";
}

Bytes Png(std::uint32_t width, std::size_t iendAt) {
    Bytes b(iendAt + 8 + 64, 0);
    Put(b, 0, "\x89PNG\r\n\x1A\n");
    Put(b, 12, "IHDR");
    PutBe(b, 16, width, 4);
    PutBe(b, 20, 10, 4);
    Put(b, iendAt, "IEND");
    return b;
}

TEST(SmartPng, DimensionsAndChunkedSearch) {
    Probe p;
    EXPECT_EQ(p.Run(DetectPng, MeasurePng, Png(100, 5000)).size, 5008u);
    EXPECT_FALSE(p.Run(DetectPng, MeasurePng, Png(20000, 5000)).valid);
    EXPECT_EQ(p.Run(DetectPng, MeasurePng, Png(100, 0x100000 + 40)).size, 0x100000u + 48);
    // Without a chunk structure to walk: a marker split between two 1 MiB reads is not
    // seen, and nothing after it either.
    EXPECT_FALSE(p.Run(DetectPng, MeasurePng, Png(100, 0x100000 - 2)).valid);
}

// A PNG of whole chunks: IHDR, one IDAT of idat bytes (holding "IEND"), IEND.
Bytes ChunkedPng(std::uint32_t idat) {
    Bytes b;
    Put(b, 0, "\x89PNG\r\n\x1A\n");
    PutBe(b, 8, 13, 4);
    Put(b, 12, "IHDR");
    PutBe(b, 16, 100, 4);
    PutBe(b, 20, 10, 4);
    b.resize(33, 8); // depth, colour type and the rest, then the CRC
    PutBe(b, b.size(), idat, 4);
    Put(b, b.size(), "IDAT");
    const std::size_t data = b.size();
    b.resize(data + idat + 4, 0x5A);
    Put(b, data + 10, "IEND");
    PutBe(b, b.size(), 0, 4);
    Put(b, b.size(), "IEND");
    b.resize(b.size() + 4, 0xAE); // its CRC
    return b;
}

TEST(SmartPng, ChunksAreWalkedToTheirEnd) {
    Probe p;
    for (const std::uint32_t idat : {100u, 0x100000u - 61}) { // the second puts IEND across 1 MiB
        Bytes b = ChunkedPng(idat);
        const std::size_t size = b.size();
        b.resize(size + 600, 0x33);
        EXPECT_EQ(p.Run(DetectPng, MeasurePng, b).size, size) << idat;
    }
}

TEST(SmartPng, GivesUpWhereLiveFilesBegin) {
    const Bytes png = Png(100, 0x100000 + 40);
    MemoryStream stream(png);
    stream.MarkAllocated(0x100000, 512);
    for (const bool detectExisting : {false, true}) {
        CarveContext cx(nullptr, detectExisting);
        EXPECT_EQ(MeasurePng(cx, stream, 0, 3).valid, detectExisting);
    }
}

TEST(SmartGif, TrailerMustBeFollowedByZerosWhereNoBlocksLead) {
    Bytes b(4000, 0x11);
    Put(b, 0, "GIF89a");
    PutLe(b, 6, 20, 2);
    PutLe(b, 8, 20, 2);
    Put(b, 1000, std::string_view("\0;\x01\0", 4)); // a trailer with data behind it
    Put(b, 3000, std::string_view("\0;\0\0", 4));
    Probe p;
    EXPECT_EQ(p.Run(DetectGif, MeasureGif, b).size, 3002u);
    PutLe(b, 6, 0, 2);
    EXPECT_FALSE(p.Run(DetectGif, MeasureGif, b).valid);
}

TEST(SmartGif, BlocksAreWalkedToTheTrailer) {
    Bytes b;
    Put(b, 0, "GIF89a");
    PutLe(b, 6, 20, 2);
    PutLe(b, 8, 20, 2);
    b.resize(13, 0);
    b[10] = 0x80; // a global colour table of two colours
    b.resize(13 + 6, 0);
    // An application extension whose data holds a 3B byte, then an image of two sub-blocks.
    for (std::uint8_t x : {0x21, 0xFF, 0x03, 0x3B, 0x00, 0x3B, 0x00, 0x2C, 0,    0,    0,    0,   20,
                           0,    20,   0,    0x00, 0x02, 0x02, 0x4C, 0x01, 0x01, 0x05, 0x00, 0x3B})
        b.push_back(x);
    const std::size_t size = b.size();
    b.resize(size + 1000, 0x3B); // no zeros after the trailer
    Probe p;
    EXPECT_EQ(p.Run(DetectGif, MeasureGif, b).size, size);
}

// A TIFF with one IFD of `entries` entries at ifd, in either byte order.
Bytes Tiff(bool big, std::uint32_t ifd, std::uint16_t entries) {
    Bytes b(4096, 0);
    auto put = [&](std::size_t at, std::uint64_t v, int w) { big ? PutBe(b, at, v, w) : PutLe(b, at, v, w); };
    Put(b, 0, big ? "MM" : "II");
    put(2, 42, 2);
    put(4, ifd, 4);
    put(ifd, entries, 2);
    for (std::uint16_t i = 0; i < entries; ++i) {
        const std::size_t e = ifd + 2 + i * 12u;
        put(e, 273 + i, 2);
        put(e + 2, 4, 2); // LONG
        put(e + 4, 1, 4);
        put(e + 8, 16, 4); // strips before the IFD
    }
    put(ifd + 2 + entries * 12u, 0, 4);
    return b;
}

TEST(SmartTiff, ChainsAndEntries) {
    Probe p;
    // Strips inline and before the IFD: the file ends with the next-IFD pointer.
    EXPECT_EQ(p.Run(DetectTiff, MeasureTiff, Tiff(true, 8, 3)).size, 8u + 2 + 36 + 4);
    EXPECT_EQ(p.Run(DetectTiff, MeasureTiff, Tiff(false, 8, 50)).size, 8u + 2 + 600 + 4);
    EXPECT_FALSE(p.Run(DetectTiff, MeasureTiff, Tiff(true, 9, 3)).valid) << "odd IFD offset";

    // An entry's values stored past the IFD stretch the file.
    Bytes b = Tiff(false, 8, 1);
    PutLe(b, 8 + 2 + 8, 3000, 4);
    PutLe(b, 8 + 2 + 4, 10, 4);
    EXPECT_EQ(p.Run(DetectTiff, MeasureTiff, b).size, 3040u);

    // Two SHORT values fit inside their entry: no offset to follow.
    Bytes inline2 = Tiff(true, 8, 1);
    PutBe(inline2, 8 + 2 + 2, 3, 2);
    PutBe(inline2, 8 + 2 + 4, 2, 4);
    PutBe(inline2, 8 + 2 + 8, 0x0FFF0FFF, 4);
    EXPECT_EQ(p.Run(DetectTiff, MeasureTiff, inline2).size, 8u + 2 + 12 + 4);

    // A chain that comes back to itself ends, rejected.
    Bytes loop = Tiff(false, 8, 1);
    PutLe(loop, 8 + 2 + 12, 8, 4);
    EXPECT_FALSE(p.Run(DetectTiff, MeasureTiff, loop).valid);
}

TEST(SmartTiff, StripsDirectoriesAndBigTiff) {
    Probe p;
    // Classic, little-endian: IFD 0 at 8 with two strips at 2000 and 2600 (500 bytes
    // each), chained to IFD 1 at 3500, whose EXIF IFD lies at 3600.
    Bytes b(8192, 0);
    Put(b, 0, "II*");
    PutLe(b, 4, 8, 4);
    const std::uint16_t tags0[][4] = {{273, 4, 2, 100}, {279, 3, 2, 500}};
    PutLe(b, 8, 2, 2);
    for (int i = 0; i < 2; ++i) {
        PutLe(b, 10 + i * 12, tags0[i][0], 2);
        PutLe(b, 12 + i * 12, tags0[i][1], 2);
        PutLe(b, 14 + i * 12, tags0[i][2], 4);
    }
    PutLe(b, 18, 100, 4);                // StripOffsets at 100: 2000, 2600
    PutLe(b, 30, 500 | (500u << 16), 4); // two SHORT byte counts inline
    PutLe(b, 34, 3500, 4);
    PutLe(b, 100, 2000, 4);
    PutLe(b, 104, 2600, 4);
    PutLe(b, 3500, 1, 2);
    PutLe(b, 3502, 34665, 2);
    PutLe(b, 3504, 4, 2);
    PutLe(b, 3506, 1, 4);
    PutLe(b, 3510, 3600, 4);
    PutLe(b, 3600, 1, 2);
    PutLe(b, 3602, 270, 2); // a description of 40 characters at 4000
    PutLe(b, 3604, 2, 2);
    PutLe(b, 3606, 40, 4);
    PutLe(b, 3610, 4000, 4);
    EXPECT_EQ(p.Run(DetectTiff, MeasureTiff, b).size, 4040u);

    // BigTIFF, big-endian: one IFD at 16 whose one strip of 1000 bytes lies at 5000.
    Bytes big(8192, 0);
    Put(big, 0, std::string_view("MM\0+\0\x08\0\0", 8));
    PutBe(big, 8, 16, 8);
    PutBe(big, 16, 2, 8);
    const std::uint64_t tags[][4] = {{273, 16, 1, 5000}, {279, 16, 1, 1000}};
    for (int i = 0; i < 2; ++i) {
        PutBe(big, 24 + i * 20, tags[i][0], 2);
        PutBe(big, 26 + i * 20, tags[i][1], 2);
        PutBe(big, 28 + i * 20, tags[i][2], 8);
        PutBe(big, 36 + i * 20, tags[i][3], 8);
    }
    EXPECT_EQ(p.Run(DetectTiff, MeasureTiff, big).size, 6000u);
}

// A version-3 compound file: header, `tables` table sectors, a directory sector with name.
Bytes CompoundFile(std::u16string_view name, int tables) {
    Bytes b(512 * 12, 0);
    Put(b, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    PutLe(b, 26, 3, 2);
    PutLe(b, 28, 0xFFFE, 2);
    PutLe(b, 30, 9, 2);
    PutLe(b, 32, 6, 2);
    PutLe(b, 44, tables, 4);
    PutLe(b, 48, 0, 4); // directory at sector 0
    PutLe(b, 56, 4096, 4);
    PutLe(b, 60, 0xFFFFFFFE, 4);
    PutLe(b, 68, 0xFFFFFFFE, 4);
    for (int i = 0; i < 109; ++i)
        PutLe(b, 76 + 4 * i, i < tables ? 1 + i : 0xFFFFFFFF, 4);
    // directory entry 1 (sector 0 sits at 512)
    const std::size_t e = 512 + 128;
    for (std::size_t i = 0; i < name.size(); ++i)
        PutLe(b, e + 2 * i, name[i], 2);
    PutLe(b, e + 64, (name.size() + 1) * 2, 2);
    b[e + 66] = 2;
    // table sectors 1.. at 1024..: 9 sectors in use
    for (std::size_t i = 0; i < 128u * tables; ++i)
        PutLe(b, 1024 + 4 * i, i < 9 ? 0xFFFFFFFE : 0xFFFFFFFF, 4);
    b.resize(512 * 12);
    return b;
}

TEST(SmartCompoundFile, NamesTablesAndDuplicates) {
    Probe p;
    const Bytes doc = CompoundFile(u"WordDocument", 1);
    EXPECT_EQ(p.Run(DetectCompoundFile, MeasureCompoundFile, doc, 0, 6).size, 10u * 512);
    EXPECT_FALSE(p.Run(DetectCompoundFile, MeasureCompoundFile, doc, 0, 7).valid) << "not a workbook";
    EXPECT_TRUE(p.Run(DetectCompoundFile, MeasureCompoundFile, CompoundFile(u"Workbook", 1), 0, 7).valid);

    Bytes twice = CompoundFile(u"WordDocument", 2);
    PutLe(twice, 80, 1, 4); // the second table sector is the first again
    EXPECT_FALSE(p.Run(DetectCompoundFile, MeasureCompoundFile, twice, 0, 6).valid);

    Bytes miscount = CompoundFile(u"WordDocument", 1);
    PutLe(miscount, 44, 2, 4);
    EXPECT_FALSE(p.Run(DetectCompoundFile, MeasureCompoundFile, miscount, 0, 6).valid);

    // A DIFAT chain that points at itself: the header's count ends it.
    Bytes cyclic = CompoundFile(u"WordDocument", 1);
    PutLe(cyclic, 68, 3, 4);
    PutLe(cyclic, 72, 0x7FFFFFFF, 4);
    for (int i = 0; i < 127; ++i)
        PutLe(cyclic, 512 * 4 + 4 * i, 0xFFFFFFFF, 4);
    PutLe(cyclic, 512 * 4 + 508, 3, 4);
    CarveContext& cx = p.cx;
    MemoryStream s(cyclic);
    EXPECT_FALSE(MeasureCompoundFile(cx, s, 0, 6).valid);
}

TEST(SmartZip, EndRecordGivesStartAndSize) {
    // A stored archive of 300 bytes: local header at 0, directory at 200..278, record at 278.
    Bytes b(1024, 0x33);
    Put(b, 0, "PK\x03\x04");
    Put(b, 200, "PK\x01\x02");
    Put(b, 278, "PK\x05\x06");
    PutLe(b, 278 + 12, 78, 4);
    PutLe(b, 278 + 16, 200, 4);
    PutLe(b, 278 + 20, 100, 2); // comment
    Probe p;
    Measurement m = p.Run(DetectZip, MeasureZip, b);
    EXPECT_EQ(m.back, 0);
    EXPECT_EQ(m.size, 200u + 78 + 22 + 100);

    // The same record in a later sector: the file starts `back` bytes before that sector.
    Bytes later(2048, 0x33);
    std::copy(b.begin(), b.begin() + 400, later.begin() + 1200);
    m = p.Run(DetectZip, MeasureZip, later, 1024);
    EXPECT_TRUE(m.valid);
    EXPECT_EQ(1024 - m.back, 1200) << "the archive starts inside the matched sector";

    // A record claiming more directory than lies before the device start.
    PutLe(later, 1200 + 278 + 16, 5000, 4);
    EXPECT_FALSE(p.Run(DetectZip, MeasureZip, later, 1024).valid);
}

TEST(SmartRar, BlocksToTheEndBlock) {
    Bytes b(1024, 0);
    Put(b, 0, std::string_view("Rar!\x1A\x07\x00", 7));
    // main header 13 bytes, then a file block of 32 + 100 bytes, then the end block
    Put(b, 7, std::string_view("\x00\x00\x73\x00\x00\x0D\x00", 7));
    Put(b, 20, std::string_view("\x00\x00\x74\x00\x80\x20\x00", 7));
    PutLe(b, 27, 100, 4);
    Put(b, 152, std::string_view("\xC4\x3D\x7B\x00\x40\x07\x00", 7));
    Probe p;
    EXPECT_EQ(p.Run(DetectRar, MeasureRar, b).size, 159u);

    // Without the end block, only headers whose CRCs hold can say where it ends: these
    // hold none.
    Bytes noEnd = b;
    noEnd[154] = 0;
    EXPECT_FALSE(p.Run(DetectRar, MeasureRar, noEnd).valid);
    Bytes huge = b;
    PutLe(huge, 27, 0xFFFFFFFF, 4); // a block reaching past the device
    EXPECT_FALSE(p.Run(DetectRar, MeasureRar, huge).valid);
    Bytes rar5 = b;
    Put(rar5, 6, "\x01");
    EXPECT_FALSE(p.Run(DetectRar, MeasureRar, rar5).valid) << "a RAR 5 signature, RAR 4 blocks";
}

TEST(SmartSevenZip, SizeFromTheStartHeaderAlone) {
    Bytes b(600, 0xEE);
    Put(b, 0, "7z\xBC\xAF\x27\x1C");
    PutLe(b, 12, 100000, 8);
    PutLe(b, 20, 60, 8);
    Probe p;
    EXPECT_EQ(p.Run(DetectSevenZip, MeasureSevenZip, b).size, 100092u);
    PutLe(b, 12, 0xFFFFFFFFFFFFFFF0ull, 8);
    EXPECT_FALSE(p.Run(DetectSevenZip, MeasureSevenZip, b).valid) << "sum past 64 bits";
}

TEST(SmartPdf, HeaderLineAndUpdates) {
    const std::pair<std::string_view, bool> headers[] = {
        {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", true}, {"%PDF-1.7\r\n%abc....", true},
        {"\n%PDF-1.4\n.......", false},          {"%PDF-14\n.........", false},
        {"%PDF-1x4\n........", false},           {"%PDF-1.4 obj.....", false}};
    for (const auto& [h, want] : headers) {
        Bytes b(512, 0);
        Put(b, 0, h);
        CarveContext cx;
        MemoryStream s(b);
        EXPECT_EQ(DetectPdf(cx, s, 0, ByteReader(b.data(), b.size()), 19), want) << h;
    }

    Bytes b(3072, 0);
    Put(b, 0, "%PDF-1.4\n");
    Put(b, 600, "%%EOF\n2 0 obj\n<< >>\n"); // an update follows in the same sector
    Put(b, 1100, "%%EOF\r\n");
    Probe p;
    EXPECT_EQ(p.Run(DetectPdf, MeasurePdf, b).size, 1107u);
}

} // namespace
} // namespace dorvane
