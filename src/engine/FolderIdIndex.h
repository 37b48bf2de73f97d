#pragma once
// Id lookups in a folder vector that answer like a linear search would, without
// scanning: a drive's folder table and the folder list can hold many thousands of
// folders and a path is looked up for every found file.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/FolderInfo.h"

namespace dorvane {

class FolderIdIndex {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Position of the first entry with this id, or npos.
    std::size_t First(const std::vector<FolderInfo>& folders, std::int32_t id);
    // Highest position <= limit whose entry has this id, or npos.
    std::size_t LastAtOrBefore(const std::vector<FolderInfo>& folders, std::int32_t id, std::size_t limit);
    void Reset();

  private:
    struct Ends {
        std::size_t first;
        std::size_t last;
    };
    // Catches up with entries appended since the last call; starts over when the vector
    // was replaced or shrank.
    void Sync(const std::vector<FolderInfo>& folders);
    bool Stale(const std::vector<FolderInfo>& folders, std::size_t pos, std::int32_t id) const;

    const FolderInfo* data_ = nullptr;
    std::size_t indexed_ = 0;
    std::unordered_map<std::int32_t, Ends> ends_;
    std::vector<std::size_t> previousSame_; // position of the previous entry with the same id
};

} // namespace dorvane
