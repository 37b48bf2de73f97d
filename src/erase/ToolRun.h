#pragma once
// Runs one of the system's file-system tools (mkfs.fat, mkntfs) with its arguments as
// they are, no shell between, and keeps the end of what it printed.

#include <string>
#include <vector>

namespace dorvane {

struct ToolResult {
    bool started = false;
    int exitCode = -1;  // the tool's status; -1 when it did not exit normally
    int error = 0;      // errno when it could not be started
    std::string output; // the last few KiB of its stdout and stderr
};

// The program's path: PATH first, then the folders mkfs tools live in (not on every
// user's PATH). Empty when none has it.
std::string FindTool(const std::string& name);

// Runs path with args (args[0] is the program's name) in the UTF-8 C locale, with no input.
ToolResult RunTool(const std::string& path, const std::vector<std::string>& args);

} // namespace dorvane
