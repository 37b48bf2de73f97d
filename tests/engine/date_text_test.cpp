// Found-file times for other tools: ISO 8601 with "Z" where the instant is known (NTFS),
// without a zone where it is not (FAT), and epoch seconds for a body file.

#include <gtest/gtest.h>

#include "engine/DateText.h"
#include "engine/FileInfo.h"

namespace dorvane {
namespace {

TEST(DateText, IsoTimesSayTheirZone) {
    const double noon2020 = 43831.5; // 2020-01-01 12:00:00 local
    const long cet = 3600;           // the scan ran at UTC+1
    const struct {
        double when;
        int source;
        long offset;
        const char* iso;
        const char* local;
        std::int64_t unix;
    } cases[] = {
        {noon2020, kSourceNtfs, cet, "2020-01-01T11:00:00Z", "2020-01-01 12:00:00", 1577876400},
        {noon2020, kSourceRawNtfs, -5 * 3600, "2020-01-01T17:00:00Z", "2020-01-01 12:00:00", 1577898000},
        {noon2020, kSourceCarved, 0, "2020-01-01T12:00:00Z", "2020-01-01 12:00:00", 1577880000},
        {noon2020, kSourceFat1216, cet, "2020-01-01T12:00:00", "2020-01-01 12:00:00", 1577876400},
        {noon2020, kSourceFat32, cet, "2020-01-01T12:00:00", "2020-01-01 12:00:00", 1577876400},
        {noon2020, kSourceRawFat, cet, "2020-01-01T12:00:00", "2020-01-01 12:00:00", 1577876400},
        // Midnight UTC crosses back a day; a day before 1970 still has its date.
        {43831.0, kSourceNtfs, cet, "2019-12-31T23:00:00Z", "2020-01-01 00:00:00", 1577833200},
        {29221.25, kSourceFat1216, 0, "1980-01-01T06:00:00", "1980-01-01 06:00:00", 315554400},
        {1.5, kSourceNtfs, 0, "1899-12-31T12:00:00Z", "1899-12-31 12:00:00", -2209032000},
        // No date, and values no clock gives.
        {0, kSourceNtfs, cet, "", "", 0},
        {-3, kSourceFat1216, 0, "", "", 0},
        {3e6, kSourceNtfs, 0, "", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsoDateTime(c.when, c.source, c.offset), c.iso) << c.when << " " << c.source;
        EXPECT_EQ(FormatLocalDateTime(c.when), c.local) << c.when;
        EXPECT_EQ(UnixTime(c.when, c.offset), c.unix) << c.when << " " << c.offset;
    }
}

} // namespace
} // namespace dorvane
