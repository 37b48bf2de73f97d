// The NTFS structures secure erase writes: what the readers make of them, and where their
// bytes go.

#include <gtest/gtest.h>

#include "base/ByteReader.h"
#include "erase/NtfsEraseLayout.h"
#include "erase/NtfsRecordBytes.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsLayout.h"

namespace dorvane {
namespace {

TEST(NtfsRecordBytes, ACleanRecordReadsAsAnEmptyFreeRecord) {
    struct Row {
        std::uint32_t bytes;
        std::uint16_t usaOffset;
        std::uint16_t firstAttribute;
    } rows[] = {{1024, 0x30, 0x38}, {4096, 0x30, 0x48}, {1024, 0x2A, 0x30}};
    for (const Row& row : rows) {
        std::vector<std::uint8_t> rec = CleanFileRecord(row.bytes, 77, 9, 0x1234, row.usaOffset);
        ASSERT_EQ(rec.size(), row.bytes);
        const ByteReader stored(rec.data(), rec.size());
        EXPECT_TRUE(IsFileRecord(stored));
        EXPECT_TRUE(FixupsMatch(stored)) << row.bytes;
        for (std::uint32_t end = 510; end < row.bytes; end += 512)
            EXPECT_EQ(stored.u16(end), 0x1234);
        ApplyFixups(rec);
        const ByteReader r(rec.data(), rec.size());
        EXPECT_EQ(RecordFlags(r), 0);
        EXPECT_EQ(r.u16(ntfs_erase::record::kSequence), 9);
        EXPECT_EQ(r.u16(ntfs::record::kFirstAttribute), row.firstAttribute);
        EXPECT_EQ(r.u32(ntfs_erase::record::kBytesInUse), row.firstAttribute + 8u);
        EXPECT_EQ(r.u32(ntfs_erase::record::kBytesAllocated), row.bytes);
        EXPECT_EQ(r.u32(ntfs_erase::record::kRecordNumber), row.usaOffset == 0x30 ? 77u : 0u);
        AttributeWalker walk(r);
        EXPECT_FALSE(walk.Next()) << "no attributes";
        // Past the end marker, only zeros.
        for (std::size_t i = row.firstAttribute + 4; i < rec.size(); ++i)
            ASSERT_EQ(rec[i], 0) << i;
    }
}

TEST(NtfsRecordBytes, StoringAndReadingGiveTheSameBytes) {
    std::vector<std::uint8_t> block(4096);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7 + 3);
    block[4] = 0x28; // update sequence array at 0x28, 9 entries, as index blocks have it
    block[5] = 0;
    block[6] = 9;
    block[7] = 0;
    std::vector<std::uint8_t> plain = block;
    ASSERT_TRUE(ProtectFixups(block, 0xBEEF));
    EXPECT_TRUE(FixupsMatch(ByteReader(block.data(), block.size())));
    ApplyFixups(block);
    // Everything but the array itself, which now holds the sequence number and the saved words.
    std::copy(block.begin() + 0x28, block.begin() + 0x28 + 18, plain.begin() + 0x28);
    EXPECT_EQ(block, plain);

    std::vector<std::uint8_t> bad = plain;
    bad[6] = 3; // an array that does not cover the strides
    EXPECT_FALSE(ProtectFixups(bad, 1));
    bad = plain;
    bad[4] = 0xFC; // an array that runs into the first stride's end
    bad[5] = 0x01;
    EXPECT_FALSE(ProtectFixups(bad, 1));
    EXPECT_EQ(NextUsn(0xFFFE), 1);
    EXPECT_EQ(NextUsn(41), 42);
}

TEST(NtfsRecordBytes, StreamBytesMapToTheirClustersOrNowhere) {
    RunMap runs;
    // Reads as: VCN 0-1 at LCN 10, VCN 2 a hole, VCN 3-4 at LCN 50.
    const std::uint8_t list[] = {0x11, 0x02, 0x0A, 0x01, 0x01, 0x11, 0x02, 0x28, 0x00};
    std::vector<std::uint8_t> attr(0x40 + sizeof list, 0);
    attr[ntfs::attr::kType] = 0x80;
    attr[ntfs::attr::kLength] = static_cast<std::uint8_t>(attr.size());
    attr[ntfs::attr::kNonResident] = 1;
    attr[ntfs::attr::kLastVcn] = 4;
    attr[ntfs::attr::kRunListOffset] = 0x40;
    std::copy(std::begin(list), std::end(list), attr.begin() + 0x40);
    ASSERT_TRUE(runs.AddExtent(Attribute(ByteReader(attr.data(), attr.size()), 0)));
    runs.Finish();

    std::vector<VolumeExtent> out;
    ASSERT_TRUE(MapStreamBytes(runs, 512, 100, 100, 824, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].offset, 10 * 512 + 100);
    EXPECT_EQ(out[0].bytes, 824);
    ASSERT_TRUE(MapStreamBytes(runs, 512, 100, 3 * 512, 1024, out));
    EXPECT_EQ(out[0].offset, 50 * 512);
    EXPECT_FALSE(MapStreamBytes(runs, 512, 100, 1000, 100, out)) << "into the hole";
    EXPECT_FALSE(MapStreamBytes(runs, 512, 100, 4 * 512, 1024, out)) << "past the runs";
    EXPECT_FALSE(MapStreamBytes(runs, 512, 51, 3 * 512, 512, out)) << "past the volume";
}

} // namespace
} // namespace dorvane
