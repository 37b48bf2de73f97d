// Photo metadata from the EXIF block of JPEG files: real camera files, then one built
// block with one damaged field per case.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "view/Exif.h"
#include "view/PictureFiles.h"

namespace dorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Exif, RealCameraFilesInBothByteOrders) {
    Texts texts;
    TExif exif;
    exif.Read(test::ReadPicture("flower.jpg")); // little-endian, after a JFIF segment
    EXPECT_TRUE(exif.Found());
    EXPECT_EQ(exif.Make(), "Canon");
    EXPECT_EQ(exif.Model(), "Canon PowerShot S40");
    EXPECT_EQ(exif.Date(), "2003:12:14 12:01:44");
    EXPECT_EQ(exif.PreviewLines(texts),
              (std::vector<std::string>{"Date: 2003:12:14 12:01:44", "Camera: Canon Canon PowerShot S40"}));

    exif.Read(test::ReadPicture("sugarshack.mpo")); // big-endian ("MM")
    EXPECT_EQ(exif.Make(), "Nintendo");
    EXPECT_EQ(exif.Model(), "Nintendo 3DS");
    EXPECT_EQ(exif.Date(), "2014:03:02 14:17:39");
    EXPECT_TRUE(exif.Description().empty());
}

// A JPEG start with one APP1 "Exif" segment in big-endian order: make "Canon" and
// model "Canon EOS 5D" padded with spaces and NULs, a description, a date.
struct BuiltExif {
    Bytes bytes;
    std::size_t tiff = 0; // offset of the TIFF header
    std::size_t ifd = 0;  // offset of the first directory

    BuiltExif() {
        bytes = {0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
        tiff = bytes.size();
        Append({'M', 'M', 0, 42, 0, 0, 0, 8});
        ifd = bytes.size();
        Append({0, 4});
        Entry(0x010F, 2, 6, 80);    // Make
        Entry(0x0110, 2, 16, 88);   // Model
        Entry(0x010E, 2, 4, 0);     // Description, inline "Sky"
        Entry(0x0132, 2, 20, 104);  // DateTime
        Append({0, 0, 0, 0});       // no next directory
        bytes.resize(tiff + 80, 0); // texts from TIFF offset 80 on
        Text("Canon\0\0", 8);
        Text("Canon EOS 5D \0\0\0", 16);
        Text("2006:01:02 03:04:05", 20);
        const std::size_t length = bytes.size() - 4;
        bytes[4] = static_cast<std::uint8_t>(length >> 8);
        bytes[5] = static_cast<std::uint8_t>(length);
        Append({0xFF, 0xD9});
        bytes[ifd + 2 + 2 * 12 + 8] = 'S';
        bytes[ifd + 2 + 2 * 12 + 9] = 'k';
        bytes[ifd + 2 + 2 * 12 + 10] = 'y';
    }
    void Append(std::initializer_list<std::uint8_t> b) { bytes.insert(bytes.end(), b); }
    void Put16(std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<std::uint8_t>(v >> 8);
        bytes[at + 1] = static_cast<std::uint8_t>(v);
    }
    void Put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
    void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t offset) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 12, 0);
        Put16(at, tag);
        Put16(at + 2, type);
        Put32(at + 4, count);
        Put32(at + 8, offset);
    }
    void Text(const char* s, std::size_t n) { bytes.insert(bytes.end(), s, s + n); }
    std::size_t EntryAt(int i) const { return ifd + 2 + 12 * static_cast<std::size_t>(i); }
};

TEST(Exif, BigEndianBlockGivesTrimmedTexts) {
    BuiltExif b;
    Texts texts;
    TExif exif;
    exif.Read(b.bytes);
    EXPECT_EQ(exif.Make(), "Canon");
    EXPECT_EQ(exif.Model(), "Canon EOS 5D");
    EXPECT_EQ(exif.Description(), "Sky");
    EXPECT_EQ(exif.PreviewLines(texts),
              (std::vector<std::string>{"Description: Sky", "Date: 2006:01:02 03:04:05",
                                        "Camera: Canon Canon EOS 5D"}));
}

TEST(Exif, DamagedBlocksKeepWhatWasReadBefore) {
    struct Case {
        const char* what;
        std::function<void(BuiltExif&)> damage;
        const char* make;
        const char* model;
    };
    const std::vector<Case> cases = {
        {"model text past the end", [](BuiltExif& b) { b.Put32(b.EntryAt(1) + 8, 0xFFFFFFF0); }, "Canon", ""},
        {"endless count runs off the end",
         [](BuiltExif& b) {
             b.Put32(b.EntryAt(1) + 4, 0xFFFFFFFF);
             b.Put32(b.EntryAt(1) + 8, 124); // the last bytes of the file, no NUL
         },
         "Canon", ""},
        {"tag 0 ends the directory", [](BuiltExif& b) { b.Put16(b.EntryAt(1), 0); }, "Canon", ""},
        {"directory past the end", [](BuiltExif& b) { b.Put32(b.tiff + 4, 0x7FFFFFFF); }, "", ""},
        {"count 0 reads up to 100 entries", [](BuiltExif& b) { b.Put16(b.ifd, 0); }, "Canon", "Canon EOS 5D"},
        {"huge count runs off the end", [](BuiltExif& b) { b.Put16(b.ifd, 0xFFFF); }, "Canon",
         "Canon EOS 5D"},
        {"little-endian mark reads the numbers the other way", [](BuiltExif& b) { b.bytes[b.tiff] = 'I'; },
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuiltExif b;
        c.damage(b);
        TExif exif;
        exif.Read(b.bytes);
        EXPECT_EQ(exif.Make(), c.make);
        EXPECT_EQ(exif.Model(), c.model);
    }
}

TEST(Exif, SegmentSearchStopsAtTheFirstNonMarkerByte) {
    BuiltExif app2;
    app2.bytes[3] = 0xE2; // the same block in another application segment
    TExif exif;
    exif.Read(app2.bytes);
    EXPECT_FALSE(exif.Found());
    EXPECT_TRUE(exif.PreviewLines(Texts()).empty());

    // A JFIF segment whose length runs one byte short: the next byte is not 0xFF.
    BuiltExif b;
    Bytes shifted = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x05, 'J', 'F', 'I', 0x00};
    shifted.insert(shifted.end(), b.bytes.begin() + 2, b.bytes.end());
    exif.Read(shifted);
    EXPECT_FALSE(exif.Found());
    EXPECT_TRUE(exif.Make().empty());

    for (std::size_t n = 0; n < b.bytes.size(); ++n) { // every truncation
        exif.Read(std::span<const std::uint8_t>(b.bytes.data(), n));
        EXPECT_LE(exif.Model().size(), 12u);
    }
}

} // namespace
} // namespace dorvane
