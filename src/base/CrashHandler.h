#pragma once
// Crash reports. A fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) or an exception
// that nothing caught leaves a small text report in the crash folder: program, version,
// build id, the signal or exception, what the program was doing and a backtrace of
// module-relative addresses. It names no file and no path: activities are mode words,
// exception texts lose anything that looks like a path, frames name modules by base name.
//
// Everything the signal handler needs (the open folder, the names, the module table) is
// prepared at start-up; inside the handler only async-signal-safe calls are made.
//
// The handler is process-wide by nature: one per process, installed by main().

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {
class Texts;
}

namespace dorvane::crash {

struct CrashSetup {
    std::string program; // "dorvane", "dorvane-cli"
    std::string version;
    std::filesystem::path folder; // made when missing (owner only)
    // Written to stderr after a report is saved: text before and after the report's path.
    std::string noticeBefore;
    std::string noticeAfter;
};

// False when the folder cannot be prepared (then nothing is installed).
bool InstallCrashHandler(const CrashSetup& setup);

// The setup of one of the programs: the user's crash folder and the translated notice.
CrashSetup ProgramCrashSetup(const std::string& program, const Texts& texts);

// What the program is doing now ("scan NtfsDefault NTFS", "recover"); empty when idle.
// Never a file name or path. Kept to 127 bytes.
void SetActivity(std::string_view activity);

// A report for an exception caught at the desktop program's event boundary. Returns the
// report's path (empty when none could be written).
std::filesystem::path WriteExceptionReport(std::string_view exceptionText);

// text with every word that holds a "/" replaced by "<path>".
std::string WithoutPaths(std::string_view text);

// Reports not shown yet, oldest first.
std::vector<std::filesystem::path> UnseenReports(const std::filesystem::path& folder);
// Marks a report as shown, keeping the newest 20 reports in the folder.
void MarkSeen(const std::filesystem::path& report);

// For tests and support: DORVANE_CRASH_SELFTEST=segv|abort|throw faults on purpose.
void SelfTestFromEnvironment();

} // namespace dorvane::crash
