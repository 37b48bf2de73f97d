#pragma once
// Real picture files of the preview and photo-metadata tests.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dorvane::test {

inline std::vector<std::uint8_t> ReadPicture(const std::string& name) {
    // The first three came with the fixtures; the rest live beside these tests.
    const bool fixture =
        name == "flower.jpg" || name == "hopper_resized.gif" || name == "made_here_rose_pal8_bmp3.bmp";
    const std::string path = fixture ? std::string(DORVANE_FIXTURES) + "/data/" + name
                                     : std::string(DORVANE_FIXTURES) + "/../view/data/" + name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace dorvane::test
