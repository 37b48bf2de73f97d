// The read begun early on its own thread: each read gives the bytes asked for, whatever
// order the scan starts, takes, drops and ends them in.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "clusterscan/ReadAhead.h"

namespace dorvane {
namespace {

TEST(ReadAhead, EveryReadGivesItsBytesAndEndsCleanlyInAnyState) {
    std::vector<std::uint8_t> bytes(1 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const auto source = std::make_shared<MemorySource>(bytes);
    std::vector<std::uint8_t> buffer;
    // Many short lives: a worker that had not yet looked at its state when the scan
    // began to wait for it must still read.
    for (int round = 0; round < 200; ++round) {
        ReadAhead ahead(source);
        const std::size_t count = 4096 + static_cast<std::size_t>(round) * 512;
        const std::int64_t at = round * 1000;
        ahead.Start(at, count);
        EXPECT_TRUE(ahead.Holds(at, count));
        EXPECT_FALSE(ahead.Holds(at + 1, count));
        const SourceRead r = ahead.Take(buffer);
        ASSERT_EQ(r.bytes, count);
        ASSERT_GE(buffer.size(), count);
        ASSERT_EQ(buffer[0], bytes[static_cast<std::size_t>(at)]);
        ASSERT_EQ(buffer[count - 1], bytes[static_cast<std::size_t>(at) + count - 1]);
        EXPECT_FALSE(ahead.Holds(at, count));           // taken
        if (round % 3 == 0) ahead.Start(at + 1, count); // ended while it reads
        if (round % 3 == 1) {
            ahead.Start(at + 2, count);
            ahead.Drop();
            EXPECT_FALSE(ahead.Holds(at + 2, count));
        }
    }
    // A read past the end says how much it gave.
    ReadAhead ahead(source);
    ahead.Start(static_cast<std::int64_t>(bytes.size()) - 100, 4096);
    EXPECT_EQ(ahead.Take(buffer).bytes, 100u);
}

} // namespace
} // namespace dorvane
