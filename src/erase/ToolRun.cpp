/*
 * Locates a formatting program by absolute path and runs it through posix_spawn with no shell,
 * with stdin from /dev/null and both output streams joined into one pipe. The parent reads that
 * pipe to its end, keeping only the last 4096 bytes, then waits for the child and records how it
 * exited.
 */
#include "erase/ToolRun.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dorvane {

namespace {

constexpr std::size_t kOutputKept = 4096;

} // namespace

std::string FindTool(const std::string& name) {
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The sbin folders are appended after PATH, so a tool found on PATH wins.
    dirs += ":/usr/sbin:/sbin:/usr/local/sbin";
    std::stringstream ss(dirs);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty() || dir[0] != '/') continue; // never the current folder
        const std::string path = dir + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

ToolResult RunTool(const std::string& path, const std::vector<std::string>& args) {
    ToolResult r;
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 actions give the child its own
    // stdout and stderr, which do not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        r.error = errno;
        return r;
    }
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG=", 5) != 0) env.emplace_back(*e);
    // Labels are UTF-8 text for the tools whatever the user's locale.
    env.emplace_back("LC_ALL=C.UTF-8");
    std::vector<char*> envp, argv;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // posix_spawn takes non-const char pointers, so the arguments are copied into strings this
    // function owns.
    std::vector<std::string> argCopy = args;
    for (auto& a : argCopy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        r.error = spawned;
        return r;
    }
    r.started = true;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.output.append(buf, static_cast<std::size_t>(n));
        // Output is trimmed back to its last 4096 bytes only once it passes 8192, which bounds
        // memory without erasing on every read.
        if (r.output.size() > 2 * kOutputKept) r.output.erase(0, r.output.size() - kOutputKept);
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that ended by a signal gives -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r.output.size() > kOutputKept) r.output.erase(0, r.output.size() - kOutputKept);
    return r;
}

} // namespace dorvane
