// Original names of the items of a Vista-and-later recycle bin, from their $I files.

#include <gtest/gtest.h>

#include <map>

#include "engine/Catalogue.h"
#include "engine/FileInfo.h"
#include "view/RecycleItemFile.h"
#include "view/VistaBinNames.h"

namespace dorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends v little-endian in width bytes.
void Put(Bytes& b, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A $I file as Windows writes it; count, when given, replaces the stored path length.
Bytes ItemFile(std::uint64_t version, std::int64_t size, const std::u16string& path, long count = -1) {
    // The layout is an 8-byte version, an 8-byte size and a fixed 8-byte value. Version 2 then
    // adds a 4-byte unit count, and the UTF-16LE path follows.
    Bytes b;
    Put(b, version, 8);
    Put(b, static_cast<std::uint64_t>(size), 8);
    Put(b, 0x01D9'0000'0000'0000ull, 8);
    std::u16string units = path + u'\0';
    // Without count, the stored count is units.size(), which includes the terminator:
    // "C:\\a\\b.txt" has 10 units and is stored as 11.
    if (version == 2) Put(b, count >= 0 ? static_cast<std::uint64_t>(count) : units.size(), 4);
    // Version 1 pads the path to 260 units or cuts it to that length; a 260-unit path thus loses
    // its terminator, which fixedNoNul relies on.
    if (version == 1) units.resize(260, u'\0');
    for (const char16_t u : units)
        Put(b, u, 2);
    return b;
}

TEST(RecycleItemFile, ReadsBothFormats) {
    auto one = ReadRecycleItemFile(ItemFile(1, 4096, u"C:\\Users\\Ann\\Pictures\\Flower.jpg"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Version, 1u);
    EXPECT_EQ(one->Size, 4096);
    EXPECT_EQ(one->Path, "C:\\Users\\Ann\\Pictures\\Flower.jpg");
    // The path is 3 + 400 + 4 units; each of the 400 characters takes two bytes in UTF-8, giving 3
    // + 800 + 4.
    const Bytes longPath = ItemFile(2, 7, u"C:\\" + std::u16string(400, u'\u0424') + u".txt");
    auto two = ReadRecycleItemFile(longPath); // longer than format 1 could hold
    ASSERT_TRUE(two);
    EXPECT_EQ(two->Size, 7);
    EXPECT_EQ(two->Path.size(), 3 + 800 + 4u);
}

TEST(RecycleItemFile, RefusesDamagedFiles) {
    const std::u16string path = u"C:\\a\\b.txt";
    Bytes noEnd = ItemFile(2, 1, path);
    // Removes the terminator's two bytes while the stored count still says 11.
    noEnd.resize(noEnd.size() - 2); // count still says the NUL is there
    Bytes fixedNoNul = ItemFile(1, 1, std::u16string(260, u'x'));
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"header cut",
         [&] {
             Bytes b = ItemFile(1, 1, path);
             // 20 bytes is less than the 24-byte fixed header.
             b.resize(20);
             return b;
         }()},
        {"version 3", ItemFile(3, 1, path)},
        {"version 0", ItemFile(0, 1, path)},
        {"format 1 cut inside its path",
         [&] {
             Bytes b = ItemFile(1, 1, path);
             // 500 bytes ends inside the 520-byte path field that starts at byte 24.
             b.resize(500);
             return b;
         }()},
        {"format 1 path without end", fixedNoNul},
        {"format 2 length past the end", ItemFile(2, 1, path, 400)},
        {"format 2 length past 32768", ItemFile(2, 1, path, 0x7FFFFFFF)},
        {"format 2 without terminator", noEnd},
        {"format 2 length 0", ItemFile(2, 1, path, 0)},
        {"empty path", ItemFile(2, 1, u"")},
        {"length cut",
         [&] {
             Bytes b = ItemFile(2, 1, path);
             // 26 bytes ends inside the 4-byte count at offset 24.
             b.resize(26);
             return b;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ReadRecycleItemFile(c.file)) << c.what;
}

TEST(VistaBinNames, ItemNames) {
    // A name is '$' or '_', then the letter in either case, then exactly six letters or digits,
    // optionally followed by anything starting with a dot.
    for (const char* yes : {"$RA1B2C3.jpg", "_RA1B2C3.JPG", "$rabcdef", "$RA1B2C3.tar.gz"})
        EXPECT_TRUE(VistaBinNames::IsItemName(yes, 'R')) << yes;
    for (const char* no :
         {"$IA1B2C3.jpg", "$RA1B2C.jpg", "$RA1B2C3x.jpg", "RA1B2C3.jpg", "$RA1-2C3.jpg", "$R", ""})
        EXPECT_FALSE(VistaBinNames::IsItemName(no, 'R')) << no;
}

class VistaRestore : public testing::Test {
  protected:
    static constexpr const char* kBin = "C:\\$Recycle.Bin\\S-1-5-21-1\\";

    // RecordId is taken from the catalogue's count at the time of the add, giving each entry an id
    // the reader can key on.
    FileInfo& Add(const std::string& name, std::int64_t size, const char* folder = kBin) {
        FileInfo& f = cat.AddFoundFile(0, 'C');
        f.Name = name;
        f.Size = size;
        f.Folder = cat.InternFolder(folder);
        f.RecordId = static_cast<std::int32_t>(cat.Count());
        cat.CommitFoundFile();
        return f;
    }
    // Indexes by record id; a missing one cannot be read.
    VistaBinNames::ItemReader Reader() {
        // Counts every read attempt; an id with no bytes in files fails like an unreadable file.
        return [this](const FileInfo& f, Bytes& out) {
            ++reads;
            const auto it = files.find(f.RecordId);
            if (it == files.end()) return false;
            out = it->second;
            return true;
        };
    }
    std::string PathOf(std::size_t i) { return cat.At(i).FolderText() + cat.At(i).Name; }

    Catalogue cat;
    std::map<std::int32_t, Bytes> files;
    int reads = 0;
};

TEST_F(VistaRestore, PairsEachDataFileWithItsIndex) {
    // The numbers in these comments are catalogue positions, which PathOf uses below.
    Add("$RA1B2C3.jpg", 100); // 0
    files[Add("$IA1B2C3.jpg", 544).RecordId] = ItemFile(1, 100, u"C:\\Users\\Ann\\Flower.jpg");
    Add("_RKLM012.TXT", 30); // 2: FAT entry, first character lost
    files[Add("_IKLM012.TXT", 544).RecordId] = ItemFile(2, 30, u"D:\\Old plan.txt");
    Add("$RZZZZZZ.txt", 5);  // 4: no index at all
    Add("$RUNREAD.txt", 5);  // 5
    Add("$IUNREAD.txt", 90); // no bytes for it
    Add("$ROTHER1.txt", 5);  // 7: its index is in another user's folder
    files[Add("$IOTHER1.txt", 90, "C:\\$Recycle.Bin\\S-1-5-21-2\\").RecordId] = ItemFile(2, 5, u"C:\\x.txt");
    Add("$RA1B2C3.jpg", 100, "C:\\Users\\"); // 9: not in a bin

    EXPECT_EQ(VistaBinNames().Restore(cat, 0, cat.Count(), {}, Reader()), 2u);
    EXPECT_EQ(PathOf(0), "C:\\Users\\Ann\\Flower.jpg");
    ASSERT_TRUE(cat.At(0).DiskPath);
    EXPECT_EQ(*cat.At(0).DiskPath, std::string(kBin) + "$RA1B2C3.jpg");
    EXPECT_EQ(PathOf(2), "D:\\Old plan.txt");
    for (const std::size_t kept : {4, 5, 7}) {
        EXPECT_EQ(cat.At(kept).FolderText(), kBin) << kept;
        EXPECT_FALSE(cat.At(kept).DiskPath) << kept;
    }
    EXPECT_EQ(PathOf(9), "C:\\Users\\$RA1B2C3.jpg");
    EXPECT_EQ(PathOf(1), std::string(kBin) + "$IA1B2C3.jpg"); // indexes stay listed
}

TEST_F(VistaRestore, LiveIndexesAndDisagreements) {
    Add("$RLIVE01.bmp", 4390);
    FileInfo live;
    live.Name = "$ILIVE01.bmp";
    live.Folder = cat.InternFolder(kBin);
    live.RecordId = 500;
    live.Size = 88;
    files[500] = ItemFile(2, 4390, u"C:\\Desktop\\rose.bmp");
    // Two deleted indexes of one name: the one whose size is the item's speaks.
    Add("$RTWICE1.txt", 70);
    files[Add("$ITWICE1.txt", 90).RecordId] = ItemFile(2, 12, u"C:\\older.txt");
    files[Add("$ITWICE1.txt", 90).RecordId] = ItemFile(2, 70, u"C:\\newer.txt");
    // Two that fit equally well but disagree: neither is trusted.
    Add("$RCLASH1.txt", 70);
    files[Add("$ICLASH1.txt", 90).RecordId] = ItemFile(2, 70, u"C:\\one.txt");
    files[Add("$ICLASH1.txt", 90).RecordId] = ItemFile(2, 70, u"C:\\two.txt");
    // A damaged one beside a sound one.
    Add("$RMIXED1.txt", 70);
    files[Add("$IMIXED1.txt", 90).RecordId] = ItemFile(3, 70, u"C:\\bad.txt");
    files[Add("$IMIXED1.txt", 90).RecordId] = ItemFile(2, 70, u"C:\\good.txt");

    const std::vector<FileInfo> liveIndexes{live};
    EXPECT_EQ(VistaBinNames().Restore(cat, 0, cat.Count(), liveIndexes, Reader()), 3u);
    EXPECT_EQ(PathOf(0), "C:\\Desktop\\rose.bmp");
    EXPECT_EQ(PathOf(1), "C:\\newer.txt");
    EXPECT_EQ(PathOf(4), std::string(kBin) + "$RCLASH1.txt");
    EXPECT_EQ(PathOf(7), "C:\\good.txt");
}

TEST_F(VistaRestore, ReadsNothingWithoutDataFiles) {
    files[Add("$IA1B2C3.jpg", 544).RecordId] = ItemFile(1, 100, u"C:\\Flower.jpg");
    EXPECT_EQ(VistaBinNames().Restore(cat, 0, cat.Count(), {}, Reader()), 0u);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(PathOf(0), std::string(kBin) + "$IA1B2C3.jpg");
}

} // namespace
} // namespace dorvane
