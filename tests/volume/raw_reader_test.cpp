// The raw reader over whole devices: the block cache, reads relative to a drive's region
// in whole sectors, NTFS cluster reads, the FAT table caches, and failed reads that are
// reported as failures.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/FailingSource.h"
#include "volume/RawReader.h"

namespace dorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Counts the reads that reach the bytes.
class CountingSource final : public ByteSource {
  public:
    // Forwards every read and counts it, so the tests can tell cache hits from reads that reach
    // the bytes.
    explicit CountingSource(std::shared_ptr<ByteSource> inner) : inner_(std::move(inner)) {}
    SourceRead Read(void* dest, std::uint64_t count, std::int64_t offset) override {
        ++reads;
        return inner_->Read(dest, count, offset);
    }
    std::int64_t Length() const override { return inner_->Length(); }
    int reads = 0;

  private:
    std::shared_ptr<ByteSource> inner_;
};

Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 7 + i / 512) & 0xFF);
    return b;
}

class RawReaderTest : public testing::Test {
  protected:
    // A 64 KiB image with a drive whose region starts at 4096 and whose sectors are 512 bytes.
    // Region-relative offsets below are shifted by 4096.
    void SetUp() override {
        image = Pattern(64 * 1024);
        counting = std::make_shared<CountingSource>(std::make_shared<MemorySource>(image));
        reader.Open(counting);
        drive.SectorBytes = 512;
        drive.RegionStart = 4096;
        drive.RegionEnd = 60 * 1024;
    }
    Bytes image;
    std::shared_ptr<CountingSource> counting;
    RawReader reader;
    DriveInfo drive;
};

TEST_F(RawReaderTest, SameBlockTwiceCostsOneDeviceRead) {
    Bytes a(4096), b(4096), c(1024);
    ASSERT_TRUE(reader.RawRead(a.data(), a.size(), 8192).ok);
    const RawResult again = reader.RawRead(b.data(), b.size(), 8192);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.bytes, 4096u);
    EXPECT_EQ(a, b);
    // 1024 bytes at the same offset lie inside the cached 4096-byte block, so the count of device
    // reads stays at one.
    EXPECT_TRUE(reader.RawRead(c.data(), c.size(), 8192).ok); // a shorter count is inside the block
    EXPECT_EQ(counting->reads, 1);
    EXPECT_TRUE(std::equal(c.begin(), c.end(), image.begin() + 8192));

    Bytes d(8192);
    EXPECT_TRUE(reader.RawRead(d.data(), d.size(), 8192).ok); // larger: the device again
    EXPECT_EQ(counting->reads, 2);
    // Clearing the caches makes the same read reach the device again.
    reader.EmptyCaches();
    EXPECT_TRUE(reader.RawRead(a.data(), a.size(), 8192).ok);
    EXPECT_EQ(counting->reads, 3);
}

TEST_F(RawReaderTest, ReadAtIsRelativeToTheRegionAndReadsWholeSectors) {
    struct Case {
        const char* what;
        std::int64_t offset;
        std::uint64_t count;
        std::uint64_t want;
    } cases[] = {
        {"aligned", 1024, 1024, 1024},
        {"inside one sector", 1030, 10, 10},
        {"across sectors", 1500, 2000, 2000},
        {"cut at the device's end", 60 * 1024 - 100, 1000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(c.count, 0xEE);
        const RawResult r = reader.RawReadAt(drive, out.data(), c.count, c.offset);
        EXPECT_TRUE(r.ok);
        ASSERT_EQ(r.bytes, c.want);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.want),
                               image.begin() + drive.RegionStart + c.offset));
    }
    Bytes out(512);
    EXPECT_FALSE(reader.RawReadAt(drive, out.data(), 512, 61 * 1024).ok) << "past the device's end";
    // A negative offset and, below, a zero sector size are both refused.
    EXPECT_FALSE(reader.RawReadAt(drive, out.data(), 512, -512).ok);
    drive.SectorBytes = 0;
    EXPECT_FALSE(reader.RawReadAt(drive, out.data(), 512, 0).ok);
}

TEST_F(RawReaderTest, AFailedReadIsAFailureAndIsNotCached) {
    // Fails every read that touches the 512 bytes at 8192.
    auto failing = std::make_shared<test::FailingSource>(std::make_shared<MemorySource>(image),
                                                         std::vector<test::ByteRange>{{8192, 512}});
    reader.Open(failing);
    Bytes out(4096, 0);
    RawResult r = reader.RawRead(out.data(), out.size(), 8192);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, EIO);
    r = reader.RawRead(out.data(), out.size(), 8192);
    EXPECT_FALSE(r.ok);
    // Both reads reached the source, so the failed block was not kept in the cache.
    EXPECT_EQ(failing->failed, 2);
    // Relative 4396 is absolute 8492, inside the failing range.
    EXPECT_FALSE(reader.RawReadAt(drive, out.data(), 100, 8192 - 4096 + 300).ok);

    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.RawRead(out.data(), 512, 0).ok);
}

TEST_F(RawReaderTest, NtfsClustersAreReadWithinTheVolume) {
    // Two 512-byte sectors make 1024-byte clusters. Cluster 3 starts at 4096 + 3072, and two
    // clusters are 2048 bytes.
    drive.NtfsSectorsPerCluster = 2;
    drive.NtfsClusters = 10;
    Bytes out(2048);
    const RawResult r = reader.ReadNtfsClusters(drive, out.data(), 3, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, 2048u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), image.begin() + 4096 + 3 * 1024));
    // Cluster 10 is one past the last of 10 clusters. A negative cluster and one whose byte offset
    // would overflow are refused too.
    EXPECT_FALSE(reader.ReadNtfsClusters(drive, out.data(), 10, 1).ok);
    EXPECT_FALSE(reader.ReadNtfsClusters(drive, out.data(), -1, 1).ok);
    EXPECT_FALSE(reader.ReadNtfsClusters(drive, out.data(), INT64_MAX / 2, 1).ok);
}

TEST_F(RawReaderTest, TableCopiesComeFromTheirOwnCaches) {
    // Preloads two 8192-byte table copies at region offsets 512 and 8704. Each copy index reads
    // from its own cache.
    ASSERT_TRUE(reader.LoadTableCache(drive, 0, 512, 8192));
    ASSERT_TRUE(reader.LoadTableCache(drive, 1, 512 + 8192, 8192));
    const int loaded = counting->reads;
    std::uint8_t e[4];
    for (std::int64_t at : {512, 512 + 4000, 512 + 8188}) {
        ASSERT_TRUE(reader.ReadTable(drive, 0, e, 4, at).ok);
        EXPECT_TRUE(std::equal(e, e + 4, image.begin() + 4096 + at));
        ASSERT_TRUE(reader.ReadTable(drive, 1, e, 4, at + 8192).ok);
        EXPECT_TRUE(std::equal(e, e + 4, image.begin() + 4096 + at + 8192));
    }
    EXPECT_EQ(counting->reads, loaded);
    // Past the preloaded part: the entry itself from the device, the cache stays.
    ASSERT_TRUE(reader.ReadTable(drive, 0, e, 4, 512 + 8192).ok);
    EXPECT_TRUE(std::equal(e, e + 4, image.begin() + 4096 + 512 + 8192));
    EXPECT_EQ(counting->reads, loaded + 1);
    ASSERT_TRUE(reader.ReadTable(drive, 0, e, 4, 516).ok);
    EXPECT_EQ(counting->reads, loaded + 1);
}

TEST_F(RawReaderTest, TableLookupsWithoutPreloadShareAWindow) {
    std::uint8_t e[4];
    // 1024 consecutive 4-byte lookups over 4096 bytes without a preload cost one device read in
    // all.
    for (std::int64_t at = 8192; at < 8192 + 4096; at += 4)
        ASSERT_TRUE(reader.ReadTable(drive, 1, e, 4, at).ok);
    EXPECT_EQ(counting->reads, 1);
    EXPECT_TRUE(std::equal(e, e + 4, image.begin() + 4096 + 8192 + 4092));
    // A table that runs past the device: the entries there are failures, not zeros.
    EXPECT_FALSE(reader.ReadTable(drive, 0, e, 4, 64 * 1024).ok);
    // Relative 56 KiB is absolute 60 KiB, and 8192 bytes from there run past the 64 KiB image, so
    // the whole load fails. A single entry at that offset still reads.
    EXPECT_FALSE(reader.LoadTableCache(drive, 0, 56 * 1024, 8192)) << "cannot be read whole";
    EXPECT_TRUE(reader.ReadTable(drive, 0, e, 4, 56 * 1024).ok) << "entry by entry instead";
}

} // namespace
} // namespace dorvane
