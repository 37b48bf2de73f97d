#pragma once

namespace dorvane::cli {

// Exit codes of dorvane-cli; listed in --help and the README.
enum ExitCode : int {
    kOk = 0,           // done, something found or written
    kNothingFound = 1, // ran, but found or wrote nothing
    kBadUsage = 2,     // wrong arguments
    kUnreadable = 3,   // a target could not be scanned, or some files could not be recovered whole
    kInterrupted = 4,  // stopped by Ctrl-C (what was found or written so far is reported)
};

inline constexpr const char* kExitCodesHelp =
    "Exit codes: 0 ok, 1 nothing found, 2 bad usage, 3 unreadable input or files that failed, 4 interrupted.";

} // namespace dorvane::cli
