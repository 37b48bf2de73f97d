// Damaged real images: the scan and the reader end with a log line or a result code,
// never a crash, a hang or an allocation without bound.

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "base/ReadResult.h"
#include "engine/MemorySink.h"
#include "fat/FatTestImage.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsBoot.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsExtract.h"

#include "support/FailingSource.h"
#include "support/TestContext.h"

namespace dorvane::test {
namespace {

// Where a record and its attributes lie in a fixture image (the MFT's first extent).
class RecordMap {
  public:
    // Reads the boot fields from the image's first 512 bytes; the map needs nothing more.
    explicit RecordMap(const FatTestImage& image) : image_(image) {
        const auto boot = image.Read(0, 512);
        fields_ = ReadNtfsBootFields(boot);
    }
    // Assumes record n lies in the MFT's first extent: MFT cluster × cluster bytes + n × record
    // size, e.g. cluster 4, 4096-byte clusters, 1024-byte records, n = 88 gives 16384 + 90112 =
    // 106496.
    std::int64_t RecordOffset(std::uint32_t n) const {
        return fields_.MftCluster * static_cast<std::int64_t>(fields_.ClusterBytes()) +
               static_cast<std::int64_t>(n) * fields_.RecordSize;
    }
    // Offset in the image of the first unnamed attribute of the type in record n; -1 if none.
    std::int64_t AttributeOffset(std::uint32_t n, std::uint32_t type) const {
        // Fixups are applied so that the sector-end words are restored before attributes are
        // searched; the image itself stays unpatched.
        auto rec = image_.Read(RecordOffset(n), fields_.RecordSize);
        ApplyFixups(rec);
        const auto a = FindAttribute(ByteReader(rec.data(), rec.size()), type);
        return a ? RecordOffset(n) + static_cast<std::int64_t>(a->Offset()) : -1;
    }
    // Offset of the 16-bit field at field of that attribute, added to the attribute.
    std::int64_t Inner(std::uint32_t n, std::uint32_t type, unsigned field) const {
        const std::int64_t at = AttributeOffset(n, type);
        const auto b = image_.Read(at + field, 2);
        return at + (b[0] | (b[1] << 8));
    }
    // 0x20 is the run list offset of a non-resident attribute header, 0x14 the value offset of a
    // resident one.
    std::int64_t RunListOffset(std::uint32_t n) const { return Inner(n, 0x80, 0x20); }
    std::int64_t ValueOffset(std::uint32_t n, std::uint32_t type) const { return Inner(n, type, 0x14); }
    const NtfsBootFields& Fields() const { return fields_; }

  private:
    const FatTestImage& image_;
    NtfsBootFields fields_;
};

// Encodes v as `width` little-endian bytes, e.g. Le(905, 4) gives 0x89, 0x03, 0, 0.
std::vector<std::uint8_t> Le(std::uint64_t v, int width) {
    std::vector<std::uint8_t> b;
    for (int i = 0; i < width; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return b;
}

// Scans and reads back every listed file; returns the reader's results.
std::vector<int> ScanAndReadAll(Session& s) {
    // Only a negative scan result fails here; a damaged volume may still scan with any other
    // result.
    EXPECT_GE(NtfsDefaultScan(test::Ctx(s)), 0);
    std::vector<int> results;
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const FileInfo& f = s.catalogue.At(i);
        // The sink is capped at 4 MiB and the size clamped to match, so an absurd size cannot make
        // the read allocate without bound.
        MemorySink sink(4 << 20);
        FileInfo bounded = f;
        bounded.Size = std::min<std::int64_t>(f.Size, 4 << 20);
        // Reads as a preview, not a recovery.
        results.push_back(ReadNtfsFileData(test::Ctx(s), bounded, sink, false));
        EXPECT_LE(sink.Data().size(), static_cast<std::size_t>(4 << 20));
    }
    return results;
}

// First catalogue entry with that MFT record number, or null.
const FileInfo* FindByRecord(Session& s, int record) {
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i)
        if (s.catalogue.At(i).RecordId == record) return &s.catalogue.At(i);
    return nullptr;
}

TEST(NtfsDamage, DamagedMftFieldsEndQuietly) {
    struct Case {
        const char* what;
        std::uint32_t record;
        std::uint32_t type;
        unsigned field;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"MFT data size 0", 0, 0x80, 0x30, Le(0, 8)},
        {"MFT data size absurd", 0, 0x80, 0x30, Le(std::uint64_t{1} << 62, 8)},
        {"MFT allocated size absurd", 0, 0x80, 0x28, Le(std::uint64_t{1} << 62, 8)},
        {"MFT last VCN absurd", 0, 0x80, 0x18, Le(std::uint64_t{1} << 62, 8)},
        {"MFT bitmap huge", 0, 0xB0, 0x10, Le(0x7FFFFFF0, 4)},
        {"$Bitmap allocated size absurd", 6, 0x80, 0x28, Le(std::uint64_t{1} << 61, 8)},
        {"$Bitmap attribute length 0", 6, 0x80, 0x04, Le(0, 4)},
        {"$Bitmap attribute beyond the record", 6, 0x80, 0x04, Le(0x10000, 4)},
        {"deleted file: attribute length 0", 88, 0x10, 0x04, Le(0, 4)},
        {"deleted file: run list offset beyond the attribute", 88, 0x80, 0x20, Le(0xFFF0, 2)},
        {"deleted file: data size negative", 88, 0x80, 0x30, Le(0x8000000000000000ull, 8)},
        {"deleted file: data size absurd", 88, 0x80, 0x30, Le(std::uint64_t{1} << 60, 8)},
        {"deleted file: last VCN absurd", 88, 0x80, 0x18, Le(std::uint64_t{1} << 60, 8)},
    };
    for (const Case& c : cases) {
        // Each case patches a fresh copy, so one case's damage never carries into the next.
        FatTestImage image;
        if (!image.Load("ntfs")) GTEST_FAIL() << "fixture ntfs missing";
        RecordMap map(image);
        // The case is only meaningful if the attribute it damages exists.
        const std::int64_t at = map.AttributeOffset(c.record, c.type);
        ASSERT_GE(at, 0) << c.what;
        image.Patch(at + c.field, c.bytes);
        Session& s = image.Open();
        const auto start = std::chrono::steady_clock::now();
        ScanAndReadAll(s);
        // The whole scan and read-back must finish in 20 seconds and log at most 10 lines.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;
        EXPECT_LE(image.log.lines.size(), 10u) << c.what;
    }
}

TEST(NtfsDamage, NamesAndParentsFromDamagedFileNamesStayBounded) {
    FatTestImage image;
    if (!image.Load("ntfs")) GTEST_FAIL() << "fixture ntfs missing";
    RecordMap map(image);
    // The first field of the $FILE_NAME value is the parent reference, patched here to the
    // record's own number.
    image.Patch(map.ValueOffset(69, 0x30), Le(69, 4));         // /Projects is its own parent
    // The byte at 0x40 of the value is the name length in characters, set past what the value
    // holds.
    image.Patch(map.ValueOffset(88, 0x30) + 0x40, Le(255, 1)); // a name longer than its value
    Session& s = image.Open();
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);
    const FileInfo* plan = FindByRecord(s, 94); // /Projects/plan.txt
    ASSERT_TRUE(plan);
    const std::string& folder = plan->FolderText();
    // A self-parent loop is cut after 20 folders, which leaves 21 separators, with /Projects
    // repeated in the path.
    EXPECT_EQ(std::count(folder.begin(), folder.end(), '\\'), 21); // 20 folders, then it stops
    EXPECT_NE(folder.find("\\Projects\\Projects\\"), std::string::npos);
    // A name from a damaged length stays within 255 UTF-16 characters at up to three UTF-8 bytes
    // each.
    EXPECT_FALSE(FindByRecord(s, 88) && FindByRecord(s, 88)->Name.size() > 255 * 3);
}

TEST(NtfsDamage, RunListsPointingPastTheVolumeOrBrokenGiveRecordBroken) {
    FatTestImage image;
    if (!image.Load("ntfs")) GTEST_FAIL() << "fixture ntfs missing";
    RecordMap map(image);
    // DELETED.TXT (record 88): one run; make it start far past the end of the volume.
    const std::int64_t runs = map.RunListOffset(88);
    // Header 0x41: one length byte (2 clusters) and four offset bytes, 0x40000000 clusters, then
    // the terminating 0.
    image.Patch(runs, {0x41, 0x02, 0x00, 0x00, 0x00, 0x40, 0x00});
    // Meeting minutes (89): a run of length 0, which would never advance.
    image.Patch(map.RunListOffset(89), {0x11, 0x00, 0x40, 0x00});
    Session& s = image.Open();
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);
    const FileInfo* past = FindByRecord(s, 88);
    ASSERT_TRUE(past);
    // Both records are listed with condition 0, and reading them gives kReadRecordBroken with
    // nothing written.
    EXPECT_EQ(past->Condition, 0);
    MemorySink sink;
    EXPECT_EQ(ReadNtfsFileData(test::Ctx(s), *past, sink, true), kReadRecordBroken);
    EXPECT_TRUE(sink.Data().empty());
    const FileInfo* broken = FindByRecord(s, 89);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Condition, 0);
    MemorySink sink2;
    EXPECT_EQ(ReadNtfsFileData(test::Ctx(s), *broken, sink2, true), kReadRecordBroken);
}

TEST(NtfsDamage, SizesTheRecordOrTheVolumeCannotHoldAreDamageNeverZeros) {
    struct Case {
        const char* what;
        std::uint32_t record;
        unsigned field; // of the $DATA attribute
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"resident length past its record", 91, 0x10, Le(0xFFFFFFFF, 4)}, // tiny-deleted.txt
        {"data size past its runs and the volume", 88, 0x30, Le(std::uint64_t{1} << 40, 8)},
        {"data size past its runs", 88, 0x30, Le(3 * 4096, 8)}, // DELETED.TXT has two clusters
    };
    for (const Case& c : cases) {
        FatTestImage image;
        if (!image.Load("ntfs")) GTEST_FAIL() << "fixture ntfs missing";
        RecordMap map(image);
        image.Patch(map.AttributeOffset(c.record, 0x80) + c.field, c.bytes);
        Session& s = image.Open();
        ASSERT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);
        const FileInfo* f = FindByRecord(s, static_cast<int>(c.record));
        ASSERT_TRUE(f) << c.what;
        // Each is listed as damaged (below 100) and reads as broken with nothing written.
        EXPECT_LT(f->Condition, 100) << c.what;
        MemorySink sink;
        EXPECT_EQ(ReadNtfsFileData(test::Ctx(s), *f, sink, true), kReadRecordBroken) << c.what;
        EXPECT_TRUE(sink.Data().empty()) << c.what;
    }
}

TEST(NtfsDamage, AnUnreadableBitmapSaysNothingIsFree) {
    FatTestImage image;
    if (!image.Load("ntfs")) GTEST_FAIL() << "fixture ntfs missing";
    RecordMap map(image);
    // $Bitmap's data: the first run of record 6.
    const auto runs = image.Read(map.RunListOffset(6), 16);
    // A run header's low nibble is the count of length bytes and its high nibble the count of
    // offset bytes, which follow the length; the first run's offset is read as an absolute
    // cluster.
    const unsigned lengthBytes = runs[0] & 0x0F;
    std::int64_t lcn = 0;
    for (unsigned i = 0; i < (runs[0] >> 4); ++i)
        lcn |= std::int64_t{runs[1 + lengthBytes + i]} << (8 * i);
    Session& s = image.Open();
    ScanContext ctx = s.MakeContext(0, s.Reporter());
    const auto cluster = static_cast<std::int64_t>(map.Fields().ClusterBytes());
    // Reads of that one cluster fail, so the $Bitmap's first cluster cannot be read.
    ctx.source =
        std::make_shared<FailingSource>(ctx.source, std::vector<ByteRange>{{lcn * cluster, cluster}});
    ASSERT_EQ(NtfsDefaultScan(ctx), 1);
    ASSERT_GT(s.catalogue.Count(), 10u);
    for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
        const FileInfo& f = s.catalogue.At(i);
        if (f.Size > 1024) { // resident ones need no bitmap
            // Every non-resident file must then be condition 0.
            EXPECT_EQ(f.Condition, 0) << f.Name;
        }
    }
}

TEST(NtfsDamage, AnUnreadableSectorInsideAnMftRecordCostsThatRecordOnly) {
    FatTestImage image;
    if (!image.Load("ntfs")) GTEST_FAIL() << "fixture ntfs missing";
    RecordMap map(image);
    Session& s = image.Open();
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);
    // Catalogue size from an undamaged scan, the baseline for the damaged one.
    const std::size_t sound = s.catalogue.Count();
    ASSERT_TRUE(FindByRecord(s, 89));
    ASSERT_TRUE(FindByRecord(s, 95));

    // The second sector of record 89: the record still starts with "FILE", but half of it
    // is gone; the records after it in the same cache block are whole.
    Session& again = image.Open();
    ScanContext ctx = again.MakeContext(0, again.Reporter());
    // Fails only the second 512 bytes of record 89.
    ctx.source = std::make_shared<FailingSource>(ctx.source,
                                                 std::vector<ByteRange>{{map.RecordOffset(89) + 512, 512}});
    ASSERT_EQ(NtfsDefaultScan(ctx), 1);
    // Exactly one entry is lost, record 89; its neighbours 88 and 95 remain.
    EXPECT_EQ(again.catalogue.Count(), sound - 1);
    EXPECT_FALSE(FindByRecord(again, 89));
    EXPECT_TRUE(FindByRecord(again, 88));
    EXPECT_TRUE(FindByRecord(again, 95));
}

TEST(NtfsDamage, TornRecordsAreRepairedSilently) {
    FatTestImage image;
    if (!image.Load("ntfs")) GTEST_FAIL() << "fixture ntfs missing";
    RecordMap map(image);
    // The last word of the first sector of DELETED.TXT's record no longer matches the
    // update sequence number (a torn write); the record still counts.
    image.Patch(map.RecordOffset(88) + 510, {0x12, 0x34});
    Session& s = image.Open();
    ASSERT_EQ(NtfsDefaultScan(test::Ctx(s)), 1);
    const FileInfo* f = FindByRecord(s, 88);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Name, "DELETED.TXT");
    MemorySink sink;
    // The read succeeds and returns all of the file's Size bytes.
    EXPECT_EQ(ReadNtfsFileData(test::Ctx(s), *f, sink, true), kReadOk);
    EXPECT_EQ(static_cast<std::int64_t>(sink.Data().size()), f->Size);
}

TEST(NtfsDamage, AttributeListsThatLoopOrPointAnywhereStayBounded) {
    FatTestImage image;
    if (!image.Load("ntfs_512")) GTEST_FAIL() << "fixture ntfs_512 missing";
    RecordMap map(image);
    const std::int64_t list = map.AttributeOffset(905, 0x20);
    ASSERT_GE(list, 0);
    auto header = image.Read(list, 0x18);
    // Offset of the attribute list's value, from the 16-bit value offset at 0x14 of its header.
    const std::int64_t value = list + (header[0x14] | (header[0x15] << 8));
    // Every entry names record 905 itself, and the second entry has length 0.
    for (int e = 0; e < 6; ++e)
        image.Patch(value + e * 0x20 + 0x10, Le(905, 4));
    // The second entry's 16-bit length at +4 becomes 0.
    image.Patch(value + 0x20 + 0x04, Le(0, 2));
    Session& s = image.Open();
    // A catalogue entry built by hand, so the reader meets record 905 without the scan first.
    FileInfo f;
    f.Source = kSourceNtfs;
    f.RecordId = 905;
    f.Size = 300000;
    MemorySink sink;
    const int r = ReadNtfsFileData(test::Ctx(s), f, sink, true);
    // Any of these three results is accepted; only a crash, hang or other code fails.
    EXPECT_TRUE(r == kReadOk || r == kReadRecordBroken || r == kReadDataNotFound) << r;
    // The scan and a full read-back must also survive the same record.
    ScanAndReadAll(s);
}

TEST(NtfsDamage, RandomBytesInTheMftNeverCrashTheScanOrTheReader) {
    FatTestImage pristine;
    if (!pristine.Load("ntfs")) GTEST_FAIL() << "fixture ntfs missing";
    RecordMap map(pristine);
    // A fixed seed makes every round's damage the same from run to run.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 12; ++round) {
        FatTestImage image;
        ASSERT_TRUE(image.Load("ntfs"));
        // 64 random bytes per round, each in one of records 0 to 130 at a random offset inside it.
        for (int k = 0; k < 64; ++k) {
            const auto record = static_cast<std::uint32_t>(rng() % 131);
            const auto offset = static_cast<std::int64_t>(rng() % map.Fields().RecordSize);
            // Offsets come from the pristine image's map, so every patch lands inside an MFT
            // record even after earlier patches.
            image.Patch(map.RecordOffset(record) + offset, {static_cast<std::uint8_t>(rng())});
        }
        Session& s = image.Open();
        ScanAndReadAll(s);
    }
}

} // namespace
} // namespace dorvane::test
