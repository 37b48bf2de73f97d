#pragma once
// Where a GIF ends, by its blocks: the screen descriptor and its colour table, then
// extensions and images with their chains of data sub-blocks, up to the trailer (3B).

#include <cstdint>

#include "content/ContentSource.h"

namespace dorvane {

struct GifEnd {
    WalkStatus status = WalkStatus::Broken;
    std::uint64_t end = 0;    // one past the trailer (Found)
    std::uint32_t images = 0; // image descriptors passed whole
};

// Broken also when the walk would pass limit.
GifEnd FindGifEnd(ByteWindow& window, std::uint64_t limit);

} // namespace dorvane
