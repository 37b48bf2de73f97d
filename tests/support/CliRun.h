#pragma once
// Runs dorvane-cli as a user would, with its settings in a folder of the test's own.

#include <filesystem>
#include <string>

namespace dorvane::test {

struct CliRun {
    int code = -1;
    std::string out;
};

// Runs the CLI with its config in dir; stdout captured, stderr dropped or (withErrors)
// captured after it.
CliRun Cli(const std::filesystem::path& dir, const std::string& args, bool withErrors = false);

// Runs a shell command line; stdout captured, the exit status as code.
CliRun Shell(const std::string& command);

// s in single quotes for the shell.
std::string Quote(const std::string& s);

} // namespace dorvane::test
