#pragma once
// The per-user XDG base folders of this program, from the process environment.

#include <filesystem>

namespace dorvane {

// $VAR when it is an absolute path, else $HOME/fallback, plus "Velloran/Dorvane";
// empty when neither is known.
std::filesystem::path XdgProgramFolder(const char* var, const char* homeFallback);

// $XDG_STATE_HOME/Velloran/Dorvane (crash reports).
inline std::filesystem::path StateFolder() {
    return XdgProgramFolder("XDG_STATE_HOME", ".local/state");
}
// $XDG_DATA_HOME/Velloran/Dorvane (downloaded updates).
inline std::filesystem::path DataFolder() {
    return XdgProgramFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace dorvane
