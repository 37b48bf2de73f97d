#pragma once
#include <cstdint>
#include <string>

namespace dorvane {

// One folder met by an analyser. Ids are per drive; the root is 5 (its parent 4).
struct FolderInfo {
    std::int32_t Id = 0;
    std::uint8_t FsType = 0;
    char DriveLetter = 0;
    std::int32_t Location = 0; // first cluster (FAT)
    std::int32_t ParentId = 0;
    std::string Name;
    std::uint8_t Deleted = 0;
};

} // namespace dorvane
