#pragma once
// The desktop program's command line: "/RS" + translation file, "/A..." admin mode,
// "/N..." no splash, "-f FOLDER" queued folders, "-i IMAGE" and plain arguments as disk
// images or devices to add as drives, "--help" and "--version".

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dorvane::ui {

struct StartupOptions {
    std::string translationFile;
    bool admin = false;
    bool noSplash = false;
    bool help = false;
    bool version = false;
    // (position of the "-f" on the command line, counting the program as 0; the folder as given)
    std::vector<std::pair<int, std::string>> folders;
    std::vector<std::string> images;
};

// Whether a path names something on disk; a word starting with "/" that does is a path,
// never a switch.
using PathExists = std::function<bool(const std::string&)>;

// args without the program name.
StartupOptions ParseCommandLine(const std::vector<std::string>& args, const PathExists& exists = {});

// What "--help" prints.
std::string CommandLineHelp();

// A queued folder as the analysers compare it: "/" as "\", ending with "\".
std::string QueuedFolderText(std::string folder);

} // namespace dorvane::ui
