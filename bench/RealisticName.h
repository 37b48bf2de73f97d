/*
 * Makes a random file name in one of eight shapes, such as camera pictures, office documents,
 * songs and temporaries. Every number comes from the caller's engine, so a fixed seed repeats the
 * same sequence of names.
 */
#pragma once
// File names as a big disk holds them: camera pictures, documents, songs, temporaries.

#include <fmt/format.h>

#include <random>
#include <string>

namespace dorvane::bench {

inline std::string RealisticName(std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 7);
    std::uniform_int_distribution<int> n(0, 99'999);
    switch (pick(rng)) {
    case 0:
        // The two draws are separate. The first, taken modulo 1231, fills four digits from 0000 to
        // 1230. The second fills six digits from 000000 to 099999.
        return fmt::format("IMG_2019{:04}_{:06}.jpg", n(rng) % 1231, n(rng));
    case 1:
        return fmt::format("Document ({}).docx", n(rng) % 40);
    case 2:
        return fmt::format("DSC{:05}.JPG", n(rng));
    case 3:
        return fmt::format("Quarterly report {} final.PDF", n(rng) % 5000);
    case 4:
        return fmt::format("song_{:05}.mp3", n(rng));
    case 5:
        return "Thumbs.db";
    case 6:
        return fmt::format("~WRL{:04}.tmp", n(rng) % 10000);
    default:
        return fmt::format("Presentation-{}.pptx", n(rng));
    }
}

} // namespace dorvane::bench
