// The record toolkit on hand-made records: fix-ups, the attribute walk and its ends,
// name choice, attribute lists, run lists, LZNT1.

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <numeric>

#include "base/Utf16.h"
#include "ntfs/Lznt1.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsTime.h"
#include "ntfs/RunList.h"
#include "ntfs/RunMap.h"
#include "ntfs/SyntheticNtfs.h"

namespace dorvane::test {
namespace {

ByteReader R(const std::vector<std::uint8_t>& b) {
    return ByteReader(b.data(), b.size());
}

std::string Name(const FileNameChoice& c) {
    std::string s;
    AppendUtf16Le(c.Name, s);
    return s;
}

// Builds one 1,024-byte record with flags 0x01 and plants known words at the end of each 512-byte
// stride. Bytes() yields the on-disk form, where the test expects those words replaced by the
// update sequence number, and ApplyFixups must put the saved words back.
TEST(MftRecord, FixupsRestoreTheLastWordOfEveryStrideWithoutComparing) {
    SynRecord r(1024, 0x01);
    r.Raw()[510] = 0x12, r.Raw()[511] = 0x34, r.Raw()[1022] = 0x56, r.Raw()[1023] = 0x78;
    auto disk = r.Bytes();
    EXPECT_EQ(disk[510], 0x07); // the update sequence number stands there on disk
    // The torn copy's second stride no longer ends in the sequence number, yet both copies must
    // come out identical after ApplyFixups. That shows the saved words are written back without
    // checking what stood there.
    auto torn = disk;
    torn[1022] = 0x99; // a torn write: the second sector is from another time
    for (auto* rec : {&disk, &torn}) {
        ApplyFixups(*rec);
        EXPECT_EQ((*rec)[510], 0x12);
        EXPECT_EQ((*rec)[511], 0x34);
        EXPECT_EQ((*rec)[1022], 0x56);
        EXPECT_EQ((*rec)[1023], 0x78);
    }
    // A count beyond the record writes nothing past it.
    auto odd = r.Bytes();
    // Sets the update sequence count at offset 0x06 to 0xFFFF and hands ApplyFixups only the first
    // 600 bytes. The bytes from 600 on must stay as they were, so the count is bounded by the span
    // and not by the header.
    PutLe(odd, 0x06, 0xFFFF, 2);
    const auto before = odd;
    ApplyFixups(std::span<std::uint8_t>(odd.data(), 600));
    EXPECT_EQ(std::vector<std::uint8_t>(odd.begin() + 600, odd.end()),
              std::vector<std::uint8_t>(before.begin() + 600, before.end()));
}

// Three resident 0x80 attributes, the first named "stream". FindAttribute skips the named one and
// returns the unnamed ones in record order. Passing the previous hit's Offset() + 1 as the start
// resumes the search after it, and a third search finds nothing.
TEST(MftRecord, FindsUnnamedAttributesInRecordOrder) {
    SynRecord r;
    r.Times(1, 2)
        .Resident(0x80, {'a', 'd', 's'}, u"stream") // an alternate stream is never the data
        .Resident(0x80, {'o', 'n', 'e'})
        .Resident(0x80, {'t', 'w', 'o'});
    auto b = r.Bytes();
    ApplyFixups(b);
    auto first = FindAttribute(R(b), 0x80);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Value().chars(0, 3), "one");
    auto second = FindAttribute(R(b), 0x80, first->Offset() + 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Value().chars(0, 3), "two");
    EXPECT_FALSE(FindAttribute(R(b), 0x80, second->Offset() + 1));
    // No 0x20 attribute was added, so that lookup must fail.
    EXPECT_FALSE(FindAttribute(R(b), 0x20));
    // Only the low 16 bits of the type count.
    PutLe(b, first->Offset(), 0x00010080, 4);
    EXPECT_EQ(FindAttribute(R(b), 0x80)->Offset(), first->Offset());
}

// Each case damages one field of an otherwise good record. The 2-byte first-attribute offset is at
// 0x14, the first attribute starts at 0x38, its type is at 0x38 and its length is at 0x38 + 4.
TEST(MftRecord, TheAttributeWalkEndsAtDamage) {
    SynRecord r;
    r.Times(1, 2).Resident(0x80, {'d'});
    const auto good = r.Bytes();
    const std::size_t dataAt = FindAttribute(R(good), 0x80)->Offset();
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"length 0", 0x38 + 4, 0},
        {"length below a header", 0x38 + 4, 8},
        {"length beyond the record", 0x38 + 4, 5000},
        {"unknown type", 0x38, 0x85},
        {"type above 0x100", 0x38, 0x110},
        {"end marker first", 0x38, 0xFFFF},
        {"first attribute outside the record", 0x14, 0xFFF0},
        {"first attribute at 0", 0x14, 0},
    };
    for (const Case& c : cases) {
        auto b = good;
        // The first-attribute offset at 0x14 is a 2-byte field; the type and length fields are
        // written as 4 bytes.
        PutLe(b, c.at, c.value, c.at == 0x14 ? 2 : 4);
        EXPECT_FALSE(FindAttribute(R(b), 0x80)) << c.what;
        // The walker must stop too, after at most one attribute, so no damaged case lets it run on
        // or loop.
        AttributeWalker walk(R(b));
        int steps = 0;
        while (walk.Next())
            ++steps;
        EXPECT_LE(steps, 1) << c.what;
    }
    // A resident value that claims more than the attribute holds is cut to the attribute.
    auto b = good;
    // Sets the resident value length at dataAt + 0x10 to 100,000. The value FindAttribute returns
    // must still fit inside the attribute's own bytes.
    PutLe(b, dataAt + 0x10, 100000, 4);
    auto a = FindAttribute(R(b), 0x80);
    ASSERT_TRUE(a);
    EXPECT_LE(a->Value().size(), a->Bytes().size());
}

// Namespace numbers as the cases use them: 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS. The lowest
// known number wins, and a tie keeps the earlier name. Values of 4 and above are ignored, so a
// record named only in namespace 7 yields no name.
TEST(MftRecord, ChoosesTheNameOfTheSmallestNamespace) {
    struct Case {
        std::vector<std::pair<std::u16string, std::uint8_t>> names;
        std::string chosen;
    };
    const std::vector<Case> cases = {
        {{{u"LONGNA~1.TXT", 2}}, "LONGNA~1.TXT"},                         // DOS name only
        {{{u"LONGNA~1.TXT", 2}, {u"Long name.txt", 1}}, "Long name.txt"}, // Win32 beats DOS
        {{{u"Win32.txt", 1}, {u"posix.txt", 0}}, "posix.txt"},            // POSIX beats Win32
        {{{u"both.txt", 3}}, "both.txt"},                                 // Win32 and DOS
        {{{u"first.txt", 1}, {u"second.txt", 1}}, "first.txt"},           // ties: record order
        {{{u"bad.txt", 4}, {u"good.txt", 3}}, "good.txt"},                // unknown namespaces ignored
        {{{u"bad.txt", 7}}, ""},
    };
    for (const Case& c : cases) {
        SynRecord r;
        r.Times(1, 2);
        // Every name is given parent record 77, which the chosen name must carry in Parent.
        for (const auto& [name, ns] : c.names)
            r.FileName(77, name, ns);
        auto b = r.Bytes();
        ApplyFixups(b);
        FileNameChoice choice;
        // ChooseFileName returns true exactly when some name in a known namespace exists.
        EXPECT_EQ(ChooseFileName(R(b), choice), !c.chosen.empty());
        if (!c.chosen.empty()) {
            EXPECT_EQ(Name(choice), c.chosen);
            EXPECT_EQ(choice.Parent, 77u);
        }
    }
}

TEST(MftRecord, AttributeListEntriesEndAtZeroLengthOrTheEnd) {
    SynRecord r;
    // Three list entries point at records 16, 17 and 18, and ForEachListEntry must visit them in
    // that order while the callback returns true.
    r.AttributeList({{0x10, 0, 16}, {0x80, 0, 17}, {0x80, 30, 18}});
    auto b = r.Bytes();
    ApplyFixups(b);
    // The attribute list is found as attribute type 0x20 in the built record.
    const ByteReader value = FindAttribute(R(b), 0x20)->Value();
    std::vector<std::uint32_t> records;
    ForEachListEntry(value, [&](const AttributeListEntry& e) {
        records.push_back(e.Record);
        return true;
    });
    EXPECT_EQ(records, (std::vector<std::uint32_t>{16, 17, 18}));
    std::vector<std::uint8_t> looped(value.data(), value.data() + value.size());
    // The first entry is 0x20 bytes long, so offset 0x20 + 4 is the second entry's length word.
    // Zeroing it must stop the walk after one entry instead of revisiting the same place.
    PutLe(looped, 0x20 + 4, 0, 2); // second entry's length 0 would loop forever
    records.clear();
    ForEachListEntry(R(looped), [&](const AttributeListEntry& e) {
        records.push_back(e.Record);
        return true;
    });
    EXPECT_EQ(records, (std::vector<std::uint32_t>{16}));
}

// Collects every run the reader yields until Next returns false. firstVcn is the VCN given to the
// first run, and each later run starts where the previous one ended.
std::vector<dorvane::Run> Decode(const std::vector<std::uint8_t>& bytes, std::int64_t firstVcn = 0) {
    RunListReader reader(R(bytes), firstVcn);
    std::vector<dorvane::Run> runs;
    dorvane::Run r;
    while (reader.Next(r))
        runs.push_back(r);
    return runs;
}

TEST(RunList, DecodesLengthsSignedOffsetsAndHoles) {
    // 8 at 0x1000; 16 hole; 2 at 0x1000 - 0x20; 1 at +0x7F0000
    const std::vector<std::uint8_t> list = {0x21, 0x08, 0x00, 0x10, 0x01, 0x10, 0x11, 0x02,
                                            0xE0, 0x31, 0x01, 0x00, 0x00, 0x7F, 0x00};
    // Traced from the comment above: the hole of 16 starts at VCN 8, so the third run starts at
    // VCN 24. Its LCN is relative to the last real run, since the hole does not move the base:
    // 0x1000 - 0x20 = 0xFE0. The fourth adds 0x7F0000 to that.
    const auto runs = Decode(list, 0);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].Lcn, 0x1000);
    EXPECT_EQ(runs[0].Length, 8);
    EXPECT_TRUE(runs[1].Hole());
    EXPECT_EQ(runs[1].Vcn, 8);
    EXPECT_EQ(runs[2].Lcn, 0x1000 - 0x20);
    EXPECT_EQ(runs[2].Vcn, 24);
    EXPECT_EQ(runs[3].Lcn, 0x1000 - 0x20 + 0x7F0000);
    // A run with LCN 0 is encoded as a hole. The expected bytes are the first nine bytes of the
    // list above followed by a single 0x00 end byte.
    EXPECT_EQ(EncodeRuns({{0x1000, 8}, {0, 16}, {0x1000 - 0x20, 2}}),
              std::vector<std::uint8_t>({0x21, 0x08, 0x00, 0x10, 0x01, 0x10, 0x11, 0x02, 0xE0, 0x00}));
}

TEST(RunList, DamagedRunListsEndAsDamaged) {
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {0x20, 0x00, 0x10},                      // length of 0 bytes
        {0x11, 0x00, 0x10},                      // length 0
        {0x19, 1, 2, 3, 4, 5, 6, 7, 8, 9},       // length of 9 bytes
        {0x21, 0x08},                            // cut short
        {0x11, 0x04, 0xF0},                      // first cluster negative
        {0x81, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x80}, // offset to INT64_MIN
        {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
         0x7F},
    };
    // Each damaged list may yield at most one run and must leave Damaged() set. The n < 10 bound
    // keeps a reader that never ends from hanging the test.
    for (const auto& list : damaged) {
        RunListReader reader(R(list), 0);
        dorvane::Run r;
        int n = 0;
        while (reader.Next(r) && n < 10)
            ++n;
        EXPECT_LE(n, 1);
        EXPECT_TRUE(reader.Damaged());
    }
}

TEST(RunList, MapVcnFollowsTheSpecifiedAttributeRange) {
    SynRecord rec;
    // Runs of 4 at LCN 100, a 4-cluster hole, and 4 at LCN 50 cover VCNs 0 to 11. For example, VCN
    // 3 maps to LCN 103 with 1 cluster left in its run. VCN 5 falls in the hole, giving LCN 0 with
    // 3 left.
    rec.NonResident(0x80, 0, 11, {{100, 4}, {0, 4}, {50, 4}}, 12 * 4096, 12 * 4096);
    auto b = rec.Bytes();
    ApplyFixups(b);
    const auto a = FindAttribute(R(b), 0x80);
    ASSERT_TRUE(a);
    struct Case {
        std::int64_t vcn;
        bool found;
        std::int64_t lcn, left;
    };
    for (const Case& c :
         {Case{0, true, 100, 4}, Case{3, true, 103, 1}, Case{5, true, 0, 3}, Case{8, true, 50, 4},
          Case{11, true, 53, 1}, Case{12, false, 0, 0}, Case{-1, false, 0, 0}}) {
        const VcnMapping m = MapVcn(*a, c.vcn);
        EXPECT_EQ(m.Found, c.found) << c.vcn;
        if (!c.found) continue;
        EXPECT_EQ(m.Lcn, c.lcn) << c.vcn;
        EXPECT_EQ(m.Left, c.left) << c.vcn;
        // The same mapping must come out of a RunMap built from this one extent, so both paths
        // agree run by run.
        RunMap map;
        map.AddExtent(*a);
        map.Finish();
        const VcnMapping same = map.Map(c.vcn);
        EXPECT_EQ(same.Lcn, m.Lcn);
        EXPECT_EQ(same.Left, m.Left);
    }
}

// The extents are added out of VCN order. After Finish, base supplies VCNs 0 to 9 and ext supplies
// 10 to 19, while twice repeats 0 to 9 and is dropped. VCN 2 therefore maps to 202, not 902, and
// VCN 12 maps to 300 + 2. VCN 7 sits in base's hole, giving LCN 0.
TEST(RunMap, JoinsExtentsInVcnOrderAndDropsOverlaps) {
    SynRecord base, ext, twice;
    ext.NonResident(0x80, 10, 19, {{300, 10}}, 0, 0);
    base.NonResident(0x80, 0, 9, {{200, 5}, {0, 5}}, 20 * 4096, 20 * 4096);
    twice.NonResident(0x80, 0, 9, {{900, 10}}, 0, 0); // an extent listed again
    RunMap map;
    for (auto* r : {&ext, &base, &twice}) {
        auto b = r->Bytes();
        ApplyFixups(b);
        EXPECT_TRUE(map.AddExtent(*FindAttribute(R(b), 0x80)));
    }
    map.Finish();
    EXPECT_EQ(map.ContiguousEnd(), 20);
    EXPECT_EQ(map.Map(2).Lcn, 202);
    EXPECT_EQ(map.Map(7).Lcn, 0);
    EXPECT_EQ(map.Map(12).Lcn, 302);
    EXPECT_FALSE(map.Map(20).Found);
}

TEST(RunMap, ClusterNumbersNearTheTopMapToNothingInsteadOfWrapping) {
    // One run of 16 clusters starting 4 below the largest cluster number.
    SynRecord rec;
    // The run starts at INT64_MAX - 4, so VCNs 0 to 4 reach LCNs up to INT64_MAX. VCN 5 would need
    // INT64_MAX + 1 and must come back not found, from both MapVcn and the RunMap.
    rec.NonResident(0x80, 0, 15, {{std::numeric_limits<std::int64_t>::max() - 4, 16}}, 16 * 4096, 16 * 4096);
    auto b = rec.Bytes();
    ApplyFixups(b);
    const auto a = FindAttribute(R(b), 0x80);
    ASSERT_TRUE(a);
    RunMap map;
    map.AddExtent(*a);
    map.Finish();
    for (const std::int64_t vcn : {0, 4}) {
        EXPECT_TRUE(MapVcn(*a, vcn).Found) << vcn;
        EXPECT_TRUE(map.Map(vcn).Found) << vcn;
    }
    for (const std::int64_t vcn : {5, 15}) {
        EXPECT_FALSE(MapVcn(*a, vcn).Found) << vcn;
        EXPECT_FALSE(map.Map(vcn).Found) << vcn;
    }
}

TEST(Utf16, ConvertsNamesAndMarksWhatCannotBeText) {
    // The surrogate pair for U+1F600 must become one 4-byte UTF-8 sequence, not two 3-byte ones.
    const std::vector<std::uint8_t> name = Utf16(u"Caf\u00e9 \u65e5\u672c \U0001F600");
    std::string out;
    AppendUtf16Le(R(name), out);
    EXPECT_EQ(out, "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80");
    out.clear();
    // A high surrogate followed by 'b', the unit 0xFFFF and a lone low surrogate each become '?',
    // while the plain letters pass through.
    AppendUtf16Le(R(Utf16(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xFFFF), char16_t(0xDC00)})),
                  out);
    EXPECT_EQ(out, "a?b??");
}

TEST(Lznt1, ExpandsLiteralsBackReferencesAndStoredChunks) {
    // "abc" then a back-reference 3 back for 9 bytes.
    const std::vector<std::uint8_t> small = {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20, 0x00, 0x00};
    // The 0xEE fill makes any byte the decompressor leaves untouched show up, as the zero checks
    // below rely on.
    std::vector<std::uint8_t> out(65536, 0xEE);
    auto n = Lznt1Decompress(small, out);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*n)), "abcabcabcabc");

    // A stored chunk after a short one: the short one stands for 4,096 bytes.
    std::vector<std::uint8_t> two = {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20, 0xFF, 0x3F};
    std::vector<std::uint8_t> stored(4096);
    std::iota(stored.begin(), stored.end(), 0);
    two.insert(two.end(), stored.begin(), stored.end());
    // The short first chunk gives 12 bytes but counts as a full 4,096. Bytes 12 to 4095 must be
    // zeroed over the 0xEE fill, and the stored chunk follows at 4,096, for 8,192 in all.
    n = Lznt1Decompress(two, out);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 8192u);
    EXPECT_EQ(out[12], 0);
    EXPECT_EQ(out[4095], 0);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), out.begin() + 4096));

    // Output is never written past the destination.
    std::vector<std::uint8_t> tiny(5);
    // With a 5-byte destination the output stops at 5 bytes, and the call still reports success,
    // returning 5.
    n = Lznt1Decompress(small, tiny);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 5u);
}

TEST(Lznt1, RefusesDataThatIsNotLznt1) {
    const std::vector<std::vector<std::uint8_t>> bad = {
        {0x02, 0xB0, 0x01, 0x00, 0x10},      // back-reference before any output
        {0x03, 0xB0, 0x02, 'a', 0x06, 0x30}, // reaches 4 back with 1 byte out
        {0xFF, 0xBF, 0x00, 'a'},             // chunk longer than the data
    };
    // Every malformed input must give an empty result rather than a partial length.
    for (const auto& in : bad) {
        std::vector<std::uint8_t> out(65536);
        EXPECT_FALSE(Lznt1Decompress(in, out));
    }
}

TEST(NtfsTime, FileTimesBecomeLocalDaysInWholeSeconds) {
    struct Case {
        std::uint64_t fileTime;
        int bias;
        double days;
    };
    // Results count days so that 1970-01-01 comes out as 25,569.0. The bias is in minutes and is
    // subtracted from UTC: -60 adds 1/24 of a day, and 300 takes away 5/24.
    const Case cases[] = {
        {116444736000000000ull, 0, 25569.0},              // 1970-01-01
        {132223104000000000ull, 0, 43831.0},              // 2020-01-01
        {132223104000000000ull + 9999999, 0, 43831.0},    // sub-second part dropped
        {132223104000000000ull, -60, 43831.0 + 1.0 / 24}, // one hour east of UTC
        {132223104000000000ull, 300, 43831.0 - 5.0 / 24}, // five hours west
        {0, 0, -109205.0},                                // 1601-01-01
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FileTimeToLocal(c.fileTime, c.bias), c.days, 1e-9) << c.fileTime;
    // The largest unsigned value and one with only the top bit set must still give finite results.
    EXPECT_TRUE(std::isfinite(FileTimeToLocal(~0ull, 0)));
    EXPECT_TRUE(std::isfinite(FileTimeToLocal(0x8000000000000000ull, 0)));
}

} // namespace
} // namespace dorvane::test
