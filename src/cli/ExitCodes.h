#pragma once

namespace dorvane::cli {

// Exit codes of dorvane-cli; listed in --help and the README.
enum ExitCode : int {
    kOk = 0,           // done, something found or written
    kNothingFound = 1, // ran, but found or wrote nothing
    kBadUsage = 2,     // wrong arguments
    kUnreadable = 3,   // an input could not be read
    kInterrupted = 4,  // stopped by Ctrl-C
};

inline constexpr const char* kExitCodesHelp =
    "Exit codes: 0 ok, 1 nothing found, 2 bad usage, 3 unreadable input, 4 interrupted.";

} // namespace dorvane::cli
