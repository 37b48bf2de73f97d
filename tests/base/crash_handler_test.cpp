// Crash reports: a child process that faults on purpose leaves a report with a backtrace,
// what it was doing and no paths; the CLI says where the report is.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "base/CrashHandler.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace dorvane::crash {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An exception leaving here goes to std::terminate, as one that nothing catches would,
// instead of to the test framework's own catch.
void Uncaught() noexcept {
    SelfTestFromEnvironment();
}

// Installs the handler over folder and faults as named (in the death test's child).
void FaultIn(const fs::path& folder, const char* how) {
    CrashSetup s;
    s.program = "crash-test";
    s.version = "1.2.3";
    s.folder = folder;
    s.noticeBefore = "report saved as ";
    s.noticeAfter = "\n";
    if (!InstallCrashHandler(s)) std::_Exit(99);
    SetActivity("scan NtfsDefault NTFS");
    ::setenv("DORVANE_CRASH_SELFTEST", how, 1);
    Uncaught();
    std::_Exit(98); // not reached
}

TEST(CrashHandlerDeathTest, FaultsLeaveOneReportWithoutPaths) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child writes into the folder this test made
    struct Case {
        const char* how;
        int signal;
        const char* reason;
    } cases[] = {
        {"segv", SIGSEGV, "signal: 11 SIGSEGV"},
        {"abort", SIGABRT, "signal: 6 SIGABRT"},
        {"throw", SIGABRT, "exception: std::runtime_error: crash self-test in <path>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        dorvane::test::TempDir dir;
        const fs::path folder = dir.path() / "state" / "crash";
        EXPECT_EXIT(FaultIn(folder, c.how), testing::KilledBySignal(c.signal),
                    "report saved as .*crash-test-.*\\.crash");
        const auto reports = UnseenReports(folder);
        ASSERT_EQ(reports.size(), 1u); // the abort after an uncaught exception adds none
        const std::string text = ReadAll(reports[0]);
        EXPECT_NE(text.find("program: crash-test\nversion: 1.2.3\nbuild-id: "), std::string::npos) << text;
        EXPECT_EQ(text.find("build-id: unknown"), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_NE(text.find("activity: scan NtfsDefault NTFS\n"), std::string::npos) << text;
        EXPECT_NE(text.find("backtrace:\n  #0 "), std::string::npos) << text;
        EXPECT_NE(text.find("crash-test+0x"), std::string::npos) << text; // frames of the program itself
        EXPECT_EQ(text.find('/'), std::string::npos) << text;             // no path of any kind
        EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none);
    }
}

TEST(CrashHandler, PathsAreTakenOutOfTexts) {
    EXPECT_EQ(WithoutPaths("cannot open: No such file [/home/ann/photo.jpg] or 'rel/x'"),
              "cannot open: No such file [<path>] or '<path>'");
    EXPECT_EQ(WithoutPaths("plain words stay"), "plain words stay");
}

TEST(CrashHandler, ReportsAreShownOnce) {
    dorvane::test::TempDir dir;
    for (int i = 0; i < 25; ++i)
        std::ofstream(dir.path() / ("r" + std::to_string(i) + ".crash")) << "x";
    auto waiting = UnseenReports(dir.path());
    ASSERT_EQ(waiting.size(), 25u);
    for (const auto& r : waiting)
        MarkSeen(r);
    EXPECT_TRUE(UnseenReports(dir.path()).empty());
    std::size_t kept = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++kept;
    EXPECT_EQ(kept, 20u);
}

TEST(CrashHandler, CliSaysWhereTheReportIs) {
    dorvane::test::TempDir dir;
    const dorvane::test::CliRun run = dorvane::test::Shell(
        "cd " + dorvane::test::Quote(dir.path().string()) +
        " && XDG_STATE_HOME=" + dorvane::test::Quote((dir.path() / "state").string()) +
        " DORVANE_CRASH_SELFTEST=segv " + dorvane::test::Quote(DORVANE_CLI) + " drives 2>&1");
    ASSERT_TRUE(run.code == -1 || run.code >= 128) << run.code; // ended by the signal
    const auto reports = UnseenReports(dir.path() / "state" / "Velloran" / "Dorvane" / "crash");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(run.out.find("dorvane-cli: Dorvane stopped on a fatal error; a report was saved as " +
                           reports[0].string()),
              std::string::npos)
        << run.out;
    const std::string text = ReadAll(reports[0]);
    EXPECT_NE(text.find("program: dorvane-cli\n"), std::string::npos);
    EXPECT_NE(text.find("signal: 11 SIGSEGV"), std::string::npos);
    EXPECT_NE(text.find("dorvane-cli+0x"), std::string::npos) << text;
}

} // namespace
} // namespace dorvane::crash
