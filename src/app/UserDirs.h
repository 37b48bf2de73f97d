#pragma once
// Per-user folders after the XDG conventions: where settings live and which folder is the
// user's documents folder. The environment is passed in so tests can point it anywhere.

#include <filesystem>
#include <string>

namespace dorvane {

struct UserEnvironment {
    std::string home;          // $HOME, else the home folder of the user database
    std::string xdgConfigHome; // $XDG_CONFIG_HOME as set, possibly empty

    static UserEnvironment FromProcess();
};

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::filesystem::path ConfigFolder(const UserEnvironment& env);

// XDG_DOCUMENTS_DIR of user-dirs.dirs in the config folder, else $HOME/Documents;
// empty when no home folder is known.
std::filesystem::path DocumentsFolder(const UserEnvironment& env);

} // namespace dorvane
