// Small files inside MFT records, read from records of a real NTFS volume: the name and
// bytes of the file, and the records that must not be taken for one.

#include <gtest/gtest.h>

#include "fat/FatTestImage.h"
#include "ntfs/ResidentFile.h"

namespace dorvane {
namespace {

TEST(ResidentFileRecord, ReadsTheNameAndBytesOfRealRecordsAndRefusesBrokenOnes) {
    test::FatTestImage image;
    LOAD_FAT_FIXTURE_OR_SKIP(image, "carve_ntfs");
    for (const test::ManifestRow& row : test::LoadManifest("carve_ntfs")) {
        if (!row.Has("resident")) continue;
        // Reads the full 1024-byte record at the offset given in the manifest row; `std::stoll`
        // throws if that tag is not a number.
        const std::vector<std::uint8_t> record = image.Read(std::stoll(row.Tag("offset")), 1024);
        ResidentFileRecord r;
        ASSERT_TRUE(r.Read(ByteReader(record.data(), record.size()))) << row.path;
        // `Name()` has no leading slash, while manifest paths do, so one is added before
        // comparing.
        EXPECT_EQ("/" + r.Name(), row.path);
        ASSERT_EQ(r.Size(), static_cast<std::uint64_t>(row.size));
        const ByteReader data = r.Data();
        // The data bytes are hashed and compared with the manifest digest, so every byte of the
        // resident content must match, not just the size.
        EXPECT_EQ(test::Sha256Hex(std::string(reinterpret_cast<const char*>(data.data()), data.size())),
                  row.sha256);

        struct Broken {
            const char* what;
            std::size_t at;
            std::vector<std::uint8_t> bytes;
        };
        const Broken cases[] = {
            {"torn: the second sector is older", 1022, {0x00, 0x00}},
            {"a folder", 0x16, {0x03, 0x00}},
            {"an extension record", 0x20, {0x05}},
            {"update sequence past the record", 0x04, {0xFE, 0x03}},
            {"first attribute past the record", 0x14, {0x01, 0x04}},
            {"not a file record", 0x00, {'B', 'A', 'A', 'D'}},
        };
        for (const Broken& b : cases) {
            // Each case damages a fresh copy, so one damage never carries into the next case or
            // into the short-block check below.
            std::vector<std::uint8_t> bad = record;
            std::copy(b.bytes.begin(), b.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(b.at));
            // The same reader object that just read the good record must still refuse the damaged
            // one.
            EXPECT_FALSE(r.Read(ByteReader(bad.data(), bad.size()))) << row.path << ": " << b.what;
        }
        // One byte short of a whole record must be refused, even though the bytes themselves are
        // good.
        EXPECT_FALSE(r.Read(ByteReader(record.data(), 1023))) << "short block";
    }
}

} // namespace
} // namespace dorvane
