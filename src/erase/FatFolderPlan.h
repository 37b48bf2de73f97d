#pragma once
// Where the leftovers of deleted files lie in a FAT volume's live folders: every deleted
// entry (short and long-name slots alike) and every slot after a folder's end mark that is
// not empty. Found by a walk that writes nothing and that refuses a volume whose folders
// or tables do not hold together, before anything is written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "erase/FatTables.h"

namespace dorvane {

class ByteSource;

struct FatSlotWipe {
    std::int64_t offset = 0; // of the 32-byte slot in the volume
    bool keepMark = false;   // a deleted slot keeps its 0xE5, the rest becomes zeros
};

struct FatFolderWipes {
    std::vector<FatSlotWipe> slots;
};

struct FatFolderPlan {
    std::vector<FatFolderWipes> folders; // only folders with something to wipe
    std::int64_t foldersWalked = 0;
};

// The plan for the volume; nullopt with the reason in problem when its folders cannot be
// trusted (a broken or looping chain, a live file or folder on a free cluster).
std::optional<FatFolderPlan> PlanFatFolderWipes(ByteSource& volume, const FatLayout& layout,
                                                FatTables& tables, std::string& problem);

// The slot as it is written: 0xE5 and zeros, or zeros.
void WipedSlot(const FatSlotWipe& wipe, std::uint8_t* slot32);

} // namespace dorvane
