/*
 * Runs command lines through popen and collects their standard output in a CliRun. Cli wraps the
 * CLI in a command line whose HOME and XDG_CONFIG_HOME point into the test's folder, then hands it
 * to Shell.
 */
#include "support/CliRun.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace dorvane::test {

CliRun Cli(const std::filesystem::path& dir, const std::string& args, bool withErrors) {
    return Shell("XDG_CONFIG_HOME='" + (dir / "config").string() + "' HOME='" + dir.string() + "' '" +
                 DORVANE_CLI + "' " + args + (withErrors ? " 2>&1" : " 2>/dev/null") + " </dev/null");
}

CliRun Shell(const std::string& command) {
    CliRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    // A command killed by a signal has no exit status, so it reports -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

} // namespace dorvane::test
