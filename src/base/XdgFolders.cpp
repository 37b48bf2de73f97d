/*
 * Finds a per-user XDG base folder and appends the program's two subfolders.
 */
#include "base/XdgFolders.h"

#include <cstdlib>

namespace dorvane {

std::filesystem::path XdgProgramFolder(const char* var, const char* homeFallback) {
    std::filesystem::path base;
    // A relative or empty value is passed over in favour of HOME, which must be absolute too.
    if (const char* v = std::getenv(var); v && v[0] == '/')
        base = v;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::filesystem::path(home) / homeFallback;
    else
        return {};
    return base / "Velloran" / "Dorvane";
}

} // namespace dorvane
