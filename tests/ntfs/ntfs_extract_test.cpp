// The NTFS reader on synthetic volumes: resident, fragmented, sparse and compressed data,
// data in extension records, and every result code it can give.

#include <gtest/gtest.h>

#include "base/ReadResult.h"
#include "ntfs/NtfsExtract.h"
#include "ntfs/SyntheticDrive.h"

#include "support/TestContext.h"

namespace dorvane::test {
namespace {

// Writes known bytes into clusters of a SyntheticNtfs image, describes files over them with
// SynRecord, and reads each back through ReadNtfsFileData into a VectorSink, comparing bytes and
// result codes. Found builds the minimal FileInfo the reader is given, a record number and a size,
// and Extract runs one read with an optional cap on the sink. Clusters are 4,096 bytes, so a
// 16-cluster compression unit is 65,536 bytes.
constexpr std::uint32_t kCluster = 4096;

// Byte i is seed + 7i + i/251 modulo 256; the i/251 term shifts the sequence every 251 bytes, so a
// cluster at the wrong offset does not match: byte 251 of seed 1 is 223.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    return v;
}

// An LZNT1 chunk that expands to 4,096 copies of c: a literal, then one back-reference.
std::vector<std::uint8_t> Chunk(char c) {
    return {0x03, 0xB0, 0x02, static_cast<std::uint8_t>(c), 0xFC, 0x0F};
}

// Chunks lie back to back, padded with zeros to whole clusters: 16 chunks are 96 bytes, one
// cluster, and expand to 16 × 4,096 = 65,536 bytes, one whole compression unit.
std::vector<std::uint8_t> Chunks(char c, int n) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < n; ++i) {
        const auto k = Chunk(c);
        out.insert(out.end(), k.begin(), k.end());
    }
    out.resize((out.size() + kCluster - 1) / kCluster * kCluster, 0);
    return out;
}

FileInfo Found(std::int32_t record, std::int64_t size) {
    FileInfo f;
    f.Source = kSourceNtfs;
    f.RecordId = record;
    f.Size = size;
    return f;
}

struct Extracted {
    int result;
    std::string bytes;
};

// sinkLimit caps what the sink takes; the target-full case uses 100.
Extracted Extract(SyntheticDrive& d, const FileInfo& f, std::int64_t sinkLimit = INT64_MAX) {
    VectorSink sink(sinkLimit);
    const int r = ReadNtfsFileData(test::Ctx(d.S()), f, sink, true);
    return {r, sink.bytes};
}

std::string Str(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

TEST(NtfsExtract, WritesResidentFragmentedSparseAndInitializedDataExactly) {
    SyntheticNtfs syn(kCluster, 1024);
    const auto a = Pattern(2 * kCluster, 1), b = Pattern(kCluster, 2);
    syn.Write(300, a);
    syn.Write(100, b);
    SynRecord resident, fragmented, sparse, uninitialized, streams;
    resident.Times(1, 1).FileName(5, u"r.txt").Resident(0x80, {'h', 'e', 'l', 'l', 'o'});
    // Clusters 300, 301, then 100: a followed by b, cut at the 10,000-byte real size.
    fragmented.Times(1, 1)
        .FileName(5, u"f.txt")
        .NonResident(0x80, 0, 2, {{300, 2}, {100, 1}}, 3 * kCluster, 10000);
    // A sparse file (not compressed) whose hole is 3 clusters: plain zeros, never LZNT1.
    sparse.Times(1, 1)
        .FileName(5, u"s.bin")
        .NonResident(0x80, 0, 4, {{300, 1}, {0, 3}, {100, 1}}, 5 * kCluster, 5 * kCluster, 0x8000);
    // Real size 8,000 but only 5,000 bytes initialized, the last argument.
    uninitialized.Times(1, 1)
        .FileName(5, u"u.bin")
        .NonResident(0x80, 0, 1, {{300, 2}}, 2 * kCluster, 8000, 0, u"", 5000);
    // The named stream comes first; the reader must pick the unnamed one, "main".
    streams.Times(1, 1)
        .FileName(5, u"ads.txt")
        .Resident(0x80, {'a', 'd', 's'}, u"Zone.Identifier")
        .Resident(0x80, {'m', 'a', 'i', 'n'});
    syn.Set(20, resident);
    syn.Set(21, fragmented);
    syn.Set(22, sparse);
    syn.Set(23, uninitialized);
    syn.Set(24, streams);
    SyntheticDrive d(syn.Build());

    EXPECT_EQ(Extract(d, Found(20, 5)).bytes, "hello");
    std::string expected = Str(a) + Str(b);
    EXPECT_EQ(Extract(d, Found(21, 10000)).bytes, expected.substr(0, 10000));
    expected = Str(a).substr(0, kCluster) + std::string(3 * kCluster, '\0') + Str(b);
    EXPECT_EQ(Extract(d, Found(22, 5 * kCluster)).bytes, expected);
    expected = Str(a).substr(0, 5000) + std::string(3000, '\0'); // past the initialized size: zeros
    EXPECT_EQ(Extract(d, Found(23, 8000)).bytes, expected);
    EXPECT_EQ(Extract(d, Found(24, 4)).bytes, "main");
    // A size the data does not reach is padded with zeros; a smaller one cuts.
    EXPECT_EQ(Extract(d, Found(20, 8)).bytes, std::string("hello\0\0\0", 8));
    EXPECT_EQ(Extract(d, Found(20, 2)).bytes, "he");
    // Size 0 writes nothing yet is still kReadOk.
    EXPECT_EQ(Extract(d, Found(20, 0)).result, kReadOk);
}

// Unit 0 has one data cluster and 15 of hole, so it is LZNT1 expanding to 65,536 'x'; unit 1 has
// all 16 clusters, so it is copied as stored; unit 2 is all hole, giving zeros; unit 3 expands to
// 12,288 'y', of which the size keeps 10,000.
TEST(NtfsExtract, ExpandsCompressionUnitsAndCopiesStoredOnes) {
    SyntheticNtfs syn(kCluster, 1024);
    const auto raw = Pattern(16 * kCluster, 9);
    syn.Write(200, Chunks('x', 16)); // unit 0: one cluster of LZNT1, 15 clusters hole
    syn.Write(400, raw);             // unit 1: stored raw (16 data clusters)
    syn.Write(250, Chunks('y', 3));  // unit 3: the short last unit
    SynRecord rec;
    const std::int64_t size = 3 * 65536 + 10000;
    // Flag 0x0001 marks $DATA compressed; 64 allocated clusters cover the four units.
    rec.Times(1, 1)
        .FileName(5, u"c.txt")
        .NonResident(0x80, 0, 63, {{200, 1}, {0, 15}, {400, 16}, {0, 16}, {250, 1}, {0, 15}}, 64 * kCluster,
                     size, 0x0001);
    syn.Set(20, rec);
    SyntheticDrive d(syn.Build());
    const Extracted e = Extract(d, Found(20, size));
    ASSERT_EQ(e.result, kReadOk);
    const std::string expected =
        std::string(65536, 'x') + Str(raw) + std::string(65536, '\0') + std::string(10000, 'y');
    EXPECT_EQ(e.bytes.size(), expected.size());
    EXPECT_TRUE(e.bytes == expected);
}

TEST(NtfsExtract, AssemblesDataFromExtensionRecordsInListOrder) {
    SyntheticNtfs syn(kCluster, 1024);
    const auto p1 = Pattern(2 * kCluster, 3), p2 = Pattern(kCluster, 4), p3 = Pattern(kCluster, 5);
    syn.Write(310, p1);
    syn.Write(320, p2);
    syn.Write(330, p3);
    // Base record: first extent; extension 30: second; extension 31 (data only there): third.
    SynRecord base, ext1, ext2, onlyExt, onlyExtData, stolen;
    // List entries give type, starting VCN and record: VCN 0 and 1 in base 20, VCN 2 in 30, VCN 3
    // in 31; sizes come from the VCN-0 piece, so the extensions give 0.
    base.Times(1, 1)
        .FileName(5, u"split.bin")
        .AttributeList({{0x10, 0, 20}, {0x30, 0, 20}, {0x80, 0, 20}, {0x80, 2, 30}, {0x80, 3, 31}})
        .NonResident(0x80, 0, 1, {{310, 2}}, 4 * kCluster, 4 * kCluster - 100);
    ext1.Base(20).NonResident(0x80, 2, 2, {{320, 1}}, 0, 0);
    ext2.Base(20).NonResident(0x80, 3, 3, {{330, 1}}, 0, 0);
    // only.bin has no $DATA of its own; all of it, sizes included, is in record 32, which names 21
    // as its base.
    onlyExt.Times(1, 1).FileName(5, u"only.bin").AttributeList({{0x10, 0, 21}, {0x30, 0, 21}, {0x80, 0, 32}});
    onlyExtData.Base(21).NonResident(0x80, 0, 0, {{330, 1}}, kCluster, 1000);
    // The extension record now belongs to another file: its data is not this file's.
    stolen.Times(1, 1).FileName(5, u"stolen.bin").AttributeList({{0x80, 0, 33}});
    SynRecord other;
    // Base 99 is not record 22, so this $DATA must not be taken as stolen.bin's, and the read
    // gives kReadDataNotFound.
    other.Base(99).NonResident(0x80, 0, 0, {{330, 1}}, kCluster, 1000);
    syn.Set(20, base);
    syn.Set(30, ext1);
    syn.Set(31, ext2);
    syn.Set(21, onlyExt);
    syn.Set(32, onlyExtData);
    syn.Set(22, stolen);
    syn.Set(33, other);
    SyntheticDrive d(syn.Build());
    const Extracted e = Extract(d, Found(20, 4 * kCluster - 100));
    ASSERT_EQ(e.result, kReadOk);
    EXPECT_TRUE(e.bytes == (Str(p1) + Str(p2) + Str(p3)).substr(0, 4 * kCluster - 100));
    EXPECT_EQ(Extract(d, Found(21, 1000)).bytes, Str(p3).substr(0, 1000));
    EXPECT_EQ(Extract(d, Found(22, 1000)).result, kReadDataNotFound);
}

// Each failure must leave the sink empty.
TEST(NtfsExtract, ReportsEveryFailureWithItsCodeAndWritesNothing) {
    SyntheticNtfs syn(kCluster, 1024);
    syn.Write(300, Pattern(kCluster, 1));
    syn.Write(301, {0x02, 0xB0, 0x01, 0x00, 0x10}); // a back-reference before any output
    SynRecord noData, beyond, shortRuns, badUnit, plain;
    noData.Times(1, 1).FileName(5, u"nodata");
    // The second run starts at cluster 5,000, past the end of the volume.
    beyond.Times(1, 1)
        .FileName(5, u"beyond")
        .NonResident(0x80, 0, 1, {{300, 1}, {5000, 1}}, 2 * kCluster, 8000);
    // Last VCN 3, but the runs cover one cluster.
    shortRuns.Times(1, 1).FileName(5, u"short").NonResident(0x80, 0, 3, {{300, 1}}, 4 * kCluster, 16000);
    // Compressed, and the unit's only data cluster holds the chunk that refers back before any
    // output.
    badUnit.Times(1, 1).FileName(5, u"bad").NonResident(0x80, 0, 15, {{301, 1}, {0, 15}}, 16 * kCluster,
                                                        60000, 1);
    plain.Times(1, 1).FileName(5, u"plain").NonResident(0x80, 0, 0, {{300, 1}}, kCluster, 4000);
    syn.Set(20, noData);
    syn.Set(21, beyond);
    syn.Set(22, shortRuns);
    syn.Set(23, badUnit);
    syn.Set(24, plain);
    SyntheticDrive d(syn.Build());
    struct Case {
        const char* what;
        FileInfo file;
        int result;
        std::int64_t sinkLimit = INT64_MAX;
    };
    // Record 24 is plain; the Encrypted flag on the FileInfo alone gives kReadEncrypted.
    FileInfo encrypted = Found(24, 4000);
    encrypted.Encrypted = true;
    const Case cases[] = {
        {"not a record", Found(40, 10), kReadRecordNotFound},
        {"beyond the MFT", Found(5000, 10), kReadRecordNotFound},
        {"negative record", Found(-3, 10), kReadRecordNotFound},
        {"no $DATA", Found(20, 10), kReadDataNotFound},
        {"run past the volume", Found(21, 8000), kReadRecordBroken},
        {"run list shorter than the data", Found(22, 16000), kReadRecordBroken},
        {"unit that is not LZNT1", Found(23, 60000), kReadCompressedCorrupt},
        {"encrypted", encrypted, kReadEncrypted},
        {"target full", Found(24, 4000), kReadWriteFailed, 100},
    };
    for (const Case& c : cases) {
        const Extracted e = Extract(d, c.file, c.sinkLimit);
        EXPECT_EQ(e.result, c.result) << c.what;
        EXPECT_EQ(e.bytes, "") << c.what;
    }
    EXPECT_EQ(d.S().currentDrive, 0);
}

TEST(NtfsExtract, AStopDuringTheCopyEndsWithCodeOne) {
    SyntheticNtfs syn(kCluster, 4096);
    SynRecord big;
    // 3,000 clusters from 600, 12,288,000 bytes.
    big.Times(1, 1).FileName(5, u"big").NonResident(0x80, 0, 2999, {{600, 3000}}, 3000 * kCluster,
                                                    3000 * kCluster);
    syn.Set(20, big);
    SyntheticDrive d(syn.Build());
    class StoppingSink final : public DataSink {
      public:
        explicit StoppingSink(Session& s) : s_(s) {}
        // Every write requests a stop and still succeeds, so the reader must see the stop between
        // writes and return kReadStopped before the whole file is written.
        bool Write(const void*, std::size_t n) override {
            s_.stopRequest = true;
            written_ += static_cast<std::int64_t>(n);
            return true;
        }
        std::int64_t Written() const override { return written_; }

      private:
        Session& s_;
        std::int64_t written_ = 0;
    } sink(d.S());
    EXPECT_EQ(ReadNtfsFileData(test::Ctx(d.S()), Found(20, 3000 * kCluster), sink, true), kReadStopped);
    EXPECT_LT(sink.Written(), 3000 * kCluster);
}

TEST(NtfsExtract, AVolumeWhoseMftCannotBeLoadedGivesCodeTwo) {
    SyntheticNtfs syn(kCluster, 1024);
    auto img = syn.Build();
    // BAAD over record 0's FILE signature: the MFT cannot be loaded, so any record read gives
    // kReadNoMft.
    std::memcpy(img.data() + SyntheticNtfs::kMftCluster * kCluster, "BAAD", 4);
    SyntheticDrive d(img);
    EXPECT_EQ(Extract(d, Found(20, 10)).result, kReadNoMft);
}

} // namespace
} // namespace dorvane::test
