// The content check on real files: every corpus file of a checked type is whole, and
// copies broken the ways carving breaks files (cut short, a byte flipped, a part
// missing) are damaged, with what failed.

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "content/ContentCheck.h"
#include "support/CorpusImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace dorvane {
namespace {

using test::CorpusFile;
using Bytes = std::vector<std::uint8_t>;

// Every call shares this one checker, so any state a check left behind would show up as a wrong
// result in a later test case. The whole vector is passed as the length, and a null guard lets the
// check run to its end.
CheckResult Check(const Bytes& bytes, ContentKind kind, WalkGuard* guard = nullptr) {
    static ContentChecker checker; // one for all, as a scan keeps one
    MemoryContent source(bytes);
    return checker.Check(kind, source, bytes.size(), guard);
}

// A name not in the corpus gives a reference to a static empty vector rather than throwing, so
// callers that assert the bytes are non-empty catch a missing fixture.
const Bytes& CorpusBytes(const std::string& name) {
    for (const CorpusFile& f : test::Corpus())
        if (f.name == name) return f.bytes;
    static const Bytes none;
    return none;
}

// A file that cannot be opened leaves the stream failed, and the result is then empty.
Bytes ExtraBytes(const std::string& name) {
    std::ifstream in(test::SmartDataDir() / "extra" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Where the data of a ZIP entry starts, from its local header.
std::size_t ZipEntryData(const Bytes& b, std::string_view name) {
    // The bound keeps the 30-byte fixed local header inside the buffer. The name and extra-field
    // lengths are read little-endian from offsets 26 and 28. For example, a header at 0 with a
    // 17-byte name and no extra field puts the data at 47.
    for (std::size_t i = 0; i + 30 < b.size(); ++i) {
        if (std::memcmp(b.data() + i, "PK\x03\x04", 4) != 0) continue;
        const std::size_t nameLen = b[i + 26] | b[i + 27] << 8;
        const std::size_t extraLen = b[i + 28] | b[i + 29] << 8;
        if (std::string_view(reinterpret_cast<const char*>(b.data() + i + 30), nameLen) == name)
            return i + 30 + nameLen + extraLen;
    }
    // No entry of that name gives b.size(). Flip then leaves the copy unchanged, so the case would
    // fail as not damaged.
    return b.size();
}

// Like std::search, this returns b.size() when the text is absent.
std::size_t Find(const Bytes& b, std::string_view text, std::size_t from = 0) {
    const auto it =
        std::search(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(), text.begin(), text.end());
    return static_cast<std::size_t>(it - b.begin());
}

TEST(ContentCheck, EveryCorpusFileIsWholeOrHasNoCheck) {
    // The corpus count is pinned so that a fixture dropped from the data fails here instead of
    // silently shrinking the check.
    ASSERT_EQ(test::Corpus().size(), 70u);
    for (const CorpusFile& f : test::Corpus()) {
        const ContentKind kind = KindOfName(f.name);
        const CheckResult r = Check(f.bytes, kind);
        // Only doc, xls, ppt and arj have no check. Those must map to ContentKind::None and stay
        // Unchecked, while every other type must come back Verified.
        const bool checked = f.type != "doc" && f.type != "xls" && f.type != "ppt" && f.type != "arj";
        EXPECT_EQ(kind != ContentKind::None, checked) << f.name;
        EXPECT_EQ(r.state, checked ? ContentState::Verified : ContentState::Unchecked) << f.name;
    }
    // These RAR 5 files live in the extra directory, outside the corpus.
    for (const char* name : {"rar5_unicode.rar", "rar5_zip_in_rar.rar"}) {
        const Bytes b = ExtraBytes(name);
        ASSERT_FALSE(b.empty()) << name;
        EXPECT_EQ(Check(b, ContentKind::Rar).state, ContentState::Verified) << name;
    }
}

struct Broken {
    const char* what;
    Bytes bytes;
    ContentKind kind;
    std::string damage; // as the user reads it; a trailing "*" matches any rest
};

// keep is clamped, so a keep past the end returns a whole copy.
Bytes Cut(const Bytes& b, std::size_t keep) {
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(keep, b.size())));
}

// XOR with a non-zero mask always changes the byte. An offset past the end leaves the copy as it
// was.
Bytes Flip(Bytes b, std::size_t at) {
    if (at < b.size()) b[at] ^= 0x5A;
    return b;
}

// Unlike Cut and Flip, this does not clamp, so at + n must lie within b.
Bytes Blank(Bytes b, std::size_t at, std::size_t n) {
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), n, ' ');
    return b;
}

std::vector<Broken> BrokenCopies() {
    const Bytes& jpeg = CorpusBytes("flower.jpg");
    const Bytes& progressive = CorpusBytes("made_here_flower_progressive.jpg");
    const Bytes& png = CorpusBytes("hopper.png");
    const Bytes& docx = CorpusBytes("SampleDoc.docx");
    const Bytes& zip = CorpusBytes("test_read_format_zip_comment_stored_2.zip");
    const Bytes& stored = CorpusBytes("utf8-7zip-test.zip");
    const Bytes& classic = CorpusBytes("source1.pdf");
    const Bytes& streams = CorpusBytes("sample-form.pdf");
    const Bytes& gif = CorpusBytes("chi.gif");
    const Bytes& bmp = CorpusBytes("hopper.bmp");
    const Bytes& rle = CorpusBytes("hopper_rle8.bmp");
    const Bytes& tiff = CorpusBytes("tiff_16bit_RGB.tiff");
    const Bytes& sevenZip = CorpusBytes("bla.7z");
    const Bytes& rar = CorpusBytes("rar3-comment-plain.rar");
    const Bytes rar5 = ExtraBytes("rar5_zip_in_rar.rar");
    Bytes moved = streams; // object 44 no longer where the cross-reference stream says
    // The +1 skips the newline, so the '4' of "44 0 obj" becomes '7'. The header then reads "74 0
    // obj", and object 44 is no longer at the offset the cross-reference stream gives.
    moved[Find(moved, "\n44 0 obj") + 1] = '7';

    // Each copy is broken in one way a carved file can be. Cutting 12 bytes from the PNG removes
    // exactly its empty end chunk: 4 bytes of length, 4 of type and 4 of CRC. The RAR flip at 7 +
    // 5 lands 5 bytes into the block after the 7-byte marker, so the mismatch is reported at byte
    // 7.
    return {
        {"JPEG cut at half", Cut(jpeg, jpeg.size() / 2), ContentKind::Jpeg, "JPEG ends at row * of 360"},
        {"progressive JPEG cut at half", Cut(progressive, progressive.size() / 2), ContentKind::Jpeg,
         "JPEG ends in scan *"},
        {"JPEG header cut", Cut(jpeg, 300), ContentKind::Jpeg, "JPEG header is damaged"},
        {"PNG cut at half", Cut(png, png.size() / 2), ContentKind::Png, "PNG ends at row * of 128"},
        {"PNG with a flipped byte", Flip(png, png.size() / 2), ContentKind::Png,
         "PNG data is corrupt at row *"},
        {"PNG without its end chunk", Cut(png, png.size() - 12), ContentKind::Png,
         "PNG ends before its end chunk"},
        {"DOCX with a flipped byte", Flip(docx, ZipEntryData(docx, "word/document.xml") + 100),
         ContentKind::Zip, "word/document.xml cannot be unpacked"},
        {"ZIP with a flipped stored byte", Flip(stored, ZipEntryData(stored, "ascii.txt") + 2),
         ContentKind::Zip, "CRC mismatch in ascii.txt"},
        {"ZIP without its end record", Cut(zip, zip.size() - 1800), ContentKind::Zip,
         "ZIP central directory is damaged"},
        {"PDF without its xref", Blank(classic, Find(classic, "xref\r\n0 14"), 4), ContentKind::Pdf,
         "PDF has no cross-reference table"},
        {"PDF cut before its end", Cut(classic, classic.size() / 2), ContentKind::Pdf,
         "PDF has no cross-reference table"},
        {"PDF with an object moved", moved, ContentKind::Pdf,
         "PDF object 44 is not where the cross-reference table says"},
        {"GIF cut", Cut(gif, gif.size() / 2), ContentKind::Gif, "GIF ends before its trailer"},
        {"BMP cut", Cut(bmp, bmp.size() / 2), ContentKind::Bmp, "BMP pixels end at row * of 128"},
        {"RLE BMP cut", Cut(rle, rle.size() / 2), ContentKind::Bmp, "BMP pixels end at row * of 128"},
        {"TIFF cut", Cut(tiff, tiff.size() / 2), ContentKind::Tiff,
         "TIFF image data lies past the end of the file"},
        {"7z start header flipped", Flip(sevenZip, 14), ContentKind::SevenZip,
         "7z start header CRC mismatch"},
        {"7z header flipped", Flip(sevenZip, sevenZip.size() - 5), ContentKind::SevenZip,
         "7z header CRC mismatch"},
        {"7z cut", Cut(sevenZip, 400), ContentKind::SevenZip, "7z archive ends before its header"},
        {"RAR header flipped", Flip(rar, 7 + 5), ContentKind::Rar, "RAR header CRC mismatch at byte 7"},
        {"RAR without its end block", Cut(rar, rar.size() - 7), ContentKind::Rar,
         "RAR archive ends before its end block"},
        {"RAR 5 with a flipped stored byte", Flip(rar5, Find(rar5, "PK\x03\x04") + 40), ContentKind::Rar,
         "CRC mismatch in *inner.zip"},
        {"a JPEG that is no JPEG", Bytes(5000, 0), ContentKind::Jpeg, "It does not start as a JPEG file"},
    };
}

bool Matches(const std::string& text, const std::string& pattern) {
    // Only the first star counts; any later star is compared literally as part of the tail.
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos) return text == pattern;
    const std::string head = pattern.substr(0, star);
    const std::string tail = pattern.substr(star + 1);
    // The size test stops head and tail from overlapping. For "JPEG ends at row 171 of 360", the
    // head "JPEG ends at row " and the tail " of 360" both match, and "171" falls under the star.
    return text.size() >= head.size() + tail.size() && text.compare(0, head.size(), head) == 0 &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ContentCheck, BrokenCopiesAreDamagedAndSayWhatFailed) {
    // Texts supplies the user-facing wording that DamageText builds the damage message from.
    Texts texts;
    for (const Broken& b : BrokenCopies()) {
        ASSERT_FALSE(b.bytes.empty()) << b.what;
        const CheckResult r = Check(b.bytes, b.kind);
        EXPECT_EQ(r.state, ContentState::Damaged) << b.what;
        const std::string text = DamageText(r, texts);
        EXPECT_TRUE(Matches(text, b.damage)) << b.what << ": " << text;
        // A damaged file must never rate as whole.
        EXPECT_LT(DamagedCondition(r), 100) << b.what;
    }
}

TEST(ContentCheck, HalfAPictureIsRatedByTheRowsThatDecode) {
    const Bytes& jpeg = CorpusBytes("flower.jpg");
    const CheckResult r = Check(Cut(jpeg, jpeg.size() / 2), ContentKind::Jpeg);
    // Half the bytes of a baseline JPEG should decode a real share of its rows, so the percent is
    // only bounded rather than pinned.
    EXPECT_GT(r.percent, 20);
    EXPECT_LT(r.percent, 80);
    // When a share is known, the condition is that share itself.
    EXPECT_EQ(DamagedCondition(r), r.percent);
    const CheckResult unknown = Check(Cut(CorpusBytes("chi.gif"), 1000), ContentKind::Gif);
    // A cut GIF gives no share of rows, so the condition falls back to 30.
    EXPECT_EQ(DamagedCondition(unknown), 30) << "no share known: Poor";
}

TEST(ContentCheck, KindsByNameAndByCarvedType) {
    const std::pair<const char*, ContentKind> names[] = {
        {"a.JPG", ContentKind::Jpeg},       {"b.jpeg", ContentKind::Jpeg}, {"c.Png", ContentKind::Png},
        {"d.docx", ContentKind::Zip},       {"e.ODS", ContentKind::Zip},   {"f.tif", ContentKind::Tiff},
        {"g.7z", ContentKind::SevenZip},    {"h.pdf", ContentKind::Pdf},   {"i.doc", ContentKind::None},
        {"noextension", ContentKind::None}, {"j.jpgx", ContentKind::None}, {"k.", ContentKind::None},
    };
    // Matching ignores case, and only the exact extension counts: "jpgx" and an empty extension
    // after the dot give None.
    for (const auto& [name, kind] : names)
        EXPECT_EQ(KindOfName(name), kind) << name;
    EXPECT_EQ(KindOfCarvedType(1), ContentKind::Jpeg);
    EXPECT_EQ(KindOfCarvedType(6), ContentKind::None) << "compound files have no check";
    EXPECT_EQ(KindOfCarvedType(12), ContentKind::Zip);
    // A negative carved type falls outside every mapped type and gives None.
    EXPECT_EQ(KindOfCarvedType(-7), ContentKind::None);
}

TEST(ContentCheck, AStoppedCheckTellsNothing) {
    struct Stop final : WalkGuard {
        // Giving up at the first question stops the check before it has read anything.
        bool GiveUp(std::uint64_t) override { return true; }
    } stop;
    // A stopped check must report Unchecked, neither Verified nor Damaged, since it did not
    // finish.
    EXPECT_EQ(Check(CorpusBytes("SampleDoc.docx"), ContentKind::Zip, &stop).state, ContentState::Unchecked);
    EXPECT_EQ(Check(CorpusBytes("flower.jpg"), ContentKind::Jpeg, &stop).state, ContentState::Unchecked);
}

TEST(ContentCheck, FilesBeyondTheLimitAreLeftUnchecked) {
    ContentChecker checker;
    MemoryContent none({});
    // The content is empty, and reading it would find damage. An Unchecked result therefore shows
    // that the stated length alone is tested against kMaxCheckedBytes before any bytes are read.
    EXPECT_EQ(checker.Check(ContentKind::Zip, none, kMaxCheckedBytes + 1).state, ContentState::Unchecked);
}

} // namespace
} // namespace dorvane
