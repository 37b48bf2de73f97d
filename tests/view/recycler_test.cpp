// Original names of files found in a recycle folder, from its INFO2 index.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/Catalogue.h"
#include "engine/FileInfo.h"
#include "view/Recycler.h"

namespace dorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One record to write into the built index: its record number, original path and stored size.
struct Rec {
    std::uint32_t number;
    std::u16string path;
    std::uint32_t size;
};

// An INFO2 file as Windows writes it: 20-byte header, then records.
Bytes Info2(const std::vector<Rec>& recs, std::uint32_t recordSize, std::uint32_t version = 5) {
    // The header gets the version at offset 0 and the record size at offset 12; every other header
    // byte stays zero.
    Bytes b(20, 0);
    // Writes x little-endian into the four bytes starting at at; v must already be large enough to
    // hold them.
    auto put = [](Bytes& v, std::size_t at, std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
    };
    put(b, 0, version);
    put(b, 12, recordSize);
    for (const Rec& r : recs) {
        // Each record is built at least 280 bytes long so the fields at 260..279 always fit, then
        // cut or padded to recordSize. A record size below 280 therefore loses those fields.
        Bytes rec(recordSize < 280 ? 280 : recordSize, 0);
        // The narrow path field holds at most 259 characters, so byte 259 stays a zero terminator;
        // characters above 0xFF are stored as '?'.
        for (std::size_t i = 0; i < r.path.size() && i < 259; ++i)
            rec[i] = r.path[i] < 0x100 ? static_cast<std::uint8_t>(r.path[i]) : '?';
        put(rec, 260, r.number);
        put(rec, 264, 2);
        put(rec, 276, r.size);
        // Only records of 800 bytes or more get the UTF-16LE copy of the path from byte 280; a
        // reader of 280-byte records has only the narrow field.
        if (recordSize >= 800)
            for (std::size_t i = 0; i < r.path.size(); ++i) {
                rec[280 + 2 * i] = static_cast<std::uint8_t>(r.path[i]);
                rec[281 + 2 * i] = static_cast<std::uint8_t>(r.path[i] >> 8);
            }
        rec.resize(recordSize);
        b.insert(b.end(), rec.begin(), rec.end());
    }
    return b;
}

// Loading a second index replaces the first. With 280-byte records the path comes from the narrow
// bytes; with 800-byte records it comes from the UTF-16 copy. Each line reads "number=size,path"
// in UTF-8.
TEST(TRecycler, ReadsBothRecordLayouts) {
    TRecycler r;
    ASSERT_TRUE(r.Load(Info2({{4, u"C:\\Docs\\Plan.txt", 2500}, {5, u"C:\\Caf\u00e9.txt", 9}}, 280)));
    // The non-ASCII character was stored as one narrow byte and comes back as a two-byte UTF-8
    // sequence.
    EXPECT_EQ(r.Lines(), (std::vector<std::string>{"4=2500,C:\\Docs\\Plan.txt", "5=9,C:\\Caf\xC3\xA9.txt"}));
    ASSERT_TRUE(r.Load(Info2({{7, u"C:\\\u0424\u043e\u0442\u043e.jpg", 1}}, 800)));
    // The narrow field holds '?' for each of these characters, so getting the full path back shows
    // the wide copy was read.
    EXPECT_EQ(r.Find("7"), "C:\\\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE.jpg"); // the UTF-16 path wins
    // An unknown record number gives an empty string rather than a failure.
    EXPECT_EQ(r.Find("8"), "");
}

TEST(TRecycler, UnreadableIndexesLeaveItEmpty) {
    // Both truncation cases are cut from this valid 800-byte-record index.
    const Bytes good = Info2({{4, u"C:\\a.txt", 1}, {5, u"C:\\b.txt", 1}}, 800);
    struct Case {
        const char* what;
        Bytes file;
    } const cases[] = {
        {"empty file", {}},
        {"header only, cut", Bytes(good.begin(), good.begin() + 12)},
        {"last record cut", Bytes(good.begin(), good.end() - 1)},
        {"version 3", Info2({{4, u"C:\\a.txt", 1}}, 800, 3)},
        {"record size 0", Info2({}, 0)},
        {"record size 100",
         [] {
             Bytes b = Info2({{4, u"C:\\a.txt", 1}}, 800);
             // Changes the low two bytes of the record-size field to 100 while the records
             // themselves stay 800 bytes long.
             b[12] = 100;
             b[13] = 0;
             return b;
         }()},
    };
    for (const Case& c : cases) {
        TRecycler r;
        // Each case first loads a valid index, so the test shows that a failed Load clears earlier
        // results instead of leaving them in place.
        r.Load(Info2({{1, u"C:\\old.txt", 1}}, 280)); // something to lose
        EXPECT_FALSE(r.Load(c.file)) << c.what;
        EXPECT_TRUE(r.Lines().empty()) << c.what;
    }
    // Versions 0, 4 and 5 load, while version 3 is refused in the cases above.
    for (const std::uint32_t version : {0u, 4u, 5u}) { // 95/98, 98/ME, 2000/XP
        TRecycler r;
        EXPECT_TRUE(r.Load(Info2({{2, u"C:\\a.txt", 1}}, 280, version))) << version;
        EXPECT_EQ(r.Find("2"), "C:\\a.txt");
    }
    TRecycler header;
    // A header with no records is a successful load that yields no lines.
    EXPECT_TRUE(header.Load(Info2({}, 800))); // an emptied bin: header only
    EXPECT_TRUE(header.Lines().empty());
}

// Only a top-level RECYCLER or RECYCLED folder, or a user folder directly under $Recycle.Bin (also
// with a leading underscore), counts as a bin. Case is ignored, and a trailing backslash is
// required.
TEST(RecycleBinNames, BinKindOfFolders) {
    using K = RecycleBinKind;
    const std::pair<const char*, K> cases[] = {
        {"C:\\RECYCLER\\S-1-5-21-1\\", K::Info2},
        {"D:\\recycler\\", K::Info2},
        {"C:\\RECYCLED\\", K::Info2},
        {"C:\\$Recycle.Bin\\S-1-5-21-1\\", K::Vista},
        {"E:\\$RECYCLE.BIN\\S-1\\", K::Vista},
        {"E:\\_RECYCLE.BIN\\S-1\\", K::Vista}, // the bin's own entry deleted
        {"C:\\$Recycle.Bin\\", K::None},       // items sit in a user's folder
        {"C:\\$Recycle.Bin\\S-1\\$R123456\\", K::None},
        {"C:\\Docs\\RECYCLER\\", K::None},
        {"C:\\RECYCLERS\\", K::None},
        {"C:\\RECYCLER", K::None},
        {"C:", K::None},
        {"", K::None},
    };
    for (const auto& [folder, kind] : cases)
        EXPECT_EQ(RecycleBinNames::BinKind(folder), kind) << folder;
}

class RestoreName : public testing::Test {
  protected:
    // The default folder is a user folder of an INFO2 bin. It is interned in the fixture's
    // catalogue so FolderText can read it back.
    FileInfo File(const std::string& name, const std::string& folder = "C:\\RECYCLER\\S-1-5-21-1\\") {
        FileInfo f;
        f.Name = name;
        f.Folder = cat.InternFolder(folder);
        return f;
    }
    // The loader counts each call in loads, copies file to out and returns present; a false return
    // acts as a folder with no index.
    RecycleBinNames::IndexLoader Loader(const Bytes& file, bool present = true) {
        return [this, file, present](std::vector<std::uint8_t>& out) {
            ++loads;
            out = file;
            return present;
        };
    }
    Catalogue cat;
    int loads = 0;
    // Record N is the file DcN, as Windows numbers them.
    const Bytes index =
        Info2({{3, u"C:\\Docs\\Plan.txt", 2500}, {11, u"C:\\Big.bin", 1}, {4, u"C:\\x.txt", 1}}, 800);
};

TEST_F(RestoreName, GivesBackNameAndFolder) {
    RecycleBinNames names;
    // The DcN pattern matches in any case, and also when the first character was lost and replaced
    // by '_'.
    for (const char* generated : {"DC3.TXT", "_C3.TXT", "dc3.txt"}) {
        FileInfo f = File(generated);
        EXPECT_TRUE(names.RestoreName(f, cat, Loader(index))) << generated;
        EXPECT_EQ(f.Name, "Plan.txt");
        EXPECT_EQ(f.FolderText(), "C:\\Docs\\");
        // DiskPath keeps the file's real place in the bin under its generated name, while Name and
        // Folder show the original location.
        ASSERT_TRUE(f.DiskPath);
        EXPECT_EQ(*f.DiskPath, std::string("C:\\RECYCLER\\S-1-5-21-1\\") + generated);
    }
    FileInfo two = File("Dc11.bin"); // several digits
    EXPECT_TRUE(names.RestoreName(two, cat, Loader(index)));
    EXPECT_EQ(two.Name, "Big.bin");
    EXPECT_EQ(two.FolderText(), "C:\\");
    // Every call uses the same folder, so names caches the index after the first read.
    EXPECT_EQ(loads, 1); // one folder, one read of its index
    EXPECT_EQ(names.IndexLoads(), 1);
}

TEST_F(RestoreName, OtherNamesKeepTheirs) {
    RecycleBinNames names;
    // Dc9 has no record 9 in the index, Dcx has no digits and D is too short. The last name's
    // digit run is far longer than any record number.
    for (const char* keep : {"desktop.ini", "INFO2", "Dc9.txt", "Dcx.txt", "D", "Dc99999999999999999.txt"}) {
        FileInfo f = File(keep);
        EXPECT_FALSE(names.RestoreName(f, cat, Loader(index))) << keep;
        EXPECT_EQ(f.Name, keep);
        EXPECT_EQ(f.FolderText(), "C:\\RECYCLER\\S-1-5-21-1\\");
        // A refused name is also given no DiskPath.
        EXPECT_FALSE(f.DiskPath);
    }
}

TEST_F(RestoreName, FolderWithoutIndexAndTheCacheReset) {
    RecycleBinNames names;
    FileInfo f = File("DC3.TXT", "C:\\RECYCLER\\S-1-5-21-2\\");
    // A loader that returns false leaves the name unchanged.
    EXPECT_FALSE(names.RestoreName(f, cat, Loader({}, false)));
    EXPECT_EQ(f.Name, "DC3.TXT");
    FileInfo g = File("DC3.TXT");
    EXPECT_TRUE(names.RestoreName(g, cat, Loader(index)));
    // Reset drops the cached index, so the next name in the same folder reads it again. Loads are
    // counted for the folder with no index, the first read and the read after Reset.
    names.Reset();
    FileInfo h = File("DC3.TXT");
    EXPECT_TRUE(names.RestoreName(h, cat, Loader(index)));
    EXPECT_EQ(loads, 3);
}

} // namespace
} // namespace dorvane
