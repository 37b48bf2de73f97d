#pragma once
// The "Queue" key of the settings store: a second start writes its "-f" folders there
// (one value per folder, named "<pid>_<argument position>"), the running instance takes
// them and empties the key. Failures are ignored by both sides: the folders are then
// simply not handed over.

#include <string>
#include <utility>
#include <vector>

namespace dorvane {
class RegFile;
}

namespace dorvane::ui {

// folders: (position of the "-f" on the command line, folder) pairs.
void WriteQueuedFolders(const RegFile& store, long pid,
                        const std::vector<std::pair<int, std::string>>& folders);

// Every queued folder as it was written; the key is left empty.
std::vector<std::string> TakeQueuedFolders(const RegFile& store);

} // namespace dorvane::ui
