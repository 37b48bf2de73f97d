// Ctrl-C, SIGTERM and SIGHUP: the work stops, what was found so far is still listed (and
// reported), and the exit code is 4.
// The signal is made pending before the program starts (blocked in the child), so it
// arrives at the first moment the program takes it: before or while the drives are listed.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/CliRun.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

// Runs the CLI with a Ctrl-C (or signal) already waiting for it; stdout captured.
test::CliRun CliInterruptedAtOnce(const fs::path& dir, std::vector<std::string> args, int signal = SIGINT) {
    test::CliRun r;
    // Everything the child needs is made before the fork: it only calls what is safe there.
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (dir / "config").string(), "HOME=" + dir.string()};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("HOME=") &&
            !std::string_view(*e).starts_with("XDG_CONFIG_HOME="))
            env.emplace_back(*e);
    std::vector<char*> envp, argv{const_cast<char*>(DORVANE_CLI)};
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(out[0]);
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, signal);
        sigprocmask(SIG_BLOCK, &interrupt, nullptr);
        ::kill(::getpid(), signal);
        ::execve(DORVANE_CLI, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(CliInterrupt, ACtrlCBeforeTheScanEndsWithCode4AndAnEmptyList) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("fat12.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const std::string out = (tmp.path() / "out").string();
    const std::string report = (tmp.path() / "report.xml").string();
    struct Case {
        std::vector<std::string> args;
        const char* expected; // stdout, "" when only the code counts
    };
    const Case cases[] = {
        {{"scan", "--json", img}, "[]\n"},
        {{"scan", "--csv", "-q", img}, nullptr},
        {{"scan", "--mode", "deep", img}, nullptr},
        {{"recover", "--all", "-o", out, "--report", report, img}, ""},
        {{"drives", "--no-devices", "--image", img}, nullptr},
    };
    for (const Case& c : cases) {
        const test::CliRun r = CliInterruptedAtOnce(tmp.path(), c.args);
        EXPECT_EQ(r.code, 4) << c.args[0] << " " << c.args[1] << "\n" << r.out;
        if (c.expected) {
            EXPECT_EQ(r.out, c.expected) << c.args[0];
        }
    }
    // Nothing was recovered, the report says so, and the CSV has its header only.
    EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(report.c_str()));
    EXPECT_TRUE(doc.child("dfxml").child("source"));
    EXPECT_FALSE(doc.child("dfxml").child("fileobject"));
    const test::CliRun csv = CliInterruptedAtOnce(tmp.path(), {"scan", "--csv", img});
    EXPECT_EQ(csv.out.find('\n'), csv.out.size() - 1) << csv.out;
}

// A kill or a closed terminal is a Ctrl-C too: code 4, the report closed well-formed,
// nothing left under a real name.
TEST(CliInterrupt, TermAndHangUpEndAsACtrlCDoes) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("fat12.img", tmp.path());
    ASSERT_FALSE(img.empty());
    for (const int signal : {SIGTERM, SIGHUP}) {
        const std::string out = (tmp.path() / ("out" + std::to_string(signal))).string();
        const std::string report = (tmp.path() / ("report" + std::to_string(signal) + ".xml")).string();
        const test::CliRun r = CliInterruptedAtOnce(
            tmp.path(), {"recover", "--all", "-o", out, "--report", report, img}, signal);
        EXPECT_EQ(r.code, 4) << signal;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(report.c_str())) << signal;
        EXPECT_TRUE(doc.child("dfxml").child("source"));
        EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out));
        EXPECT_EQ(CliInterruptedAtOnce(tmp.path(), {"scan", "--json", img}, signal).out, "[]\n");
    }
}

} // namespace
} // namespace dorvane
