#pragma once
// The desktop program's switches: "/RS" + translation file, "/A..." admin mode,
// "/N..." no splash, "-f FOLDER" queued folders, "-i IMAGE" disk images as drives.

#include <string>
#include <utility>
#include <vector>

namespace dorvane::ui {

struct StartupOptions {
    std::string translationFile;
    bool admin = false;
    bool noSplash = false;
    // (position of the "-f" on the command line, counting the program as 0; the folder as given)
    std::vector<std::pair<int, std::string>> folders;
    std::vector<std::string> images;
};

// args without the program name.
StartupOptions ParseCommandLine(const std::vector<std::string>& args);

// A queued folder as the analysers compare it: "/" as "\", ending with "\".
std::string QueuedFolderText(std::string folder);

} // namespace dorvane::ui
