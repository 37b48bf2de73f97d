// SHA-256 against the published test vectors, whole and fed in uneven pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/Sha256.h"

namespace dorvane {
namespace {

TEST(Sha256, PublishedVectors) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size();
        Sha256 pieces;
        for (std::size_t at = 0, step = 1; at < c.input.size(); at += step, step = step * 3 % 97 + 1)
            pieces.Update(c.input.data() + at, std::min(step, c.input.size() - at));
        EXPECT_EQ(pieces.HexDigest(), c.digest) << c.input.size();
    }
}

} // namespace
} // namespace dorvane
