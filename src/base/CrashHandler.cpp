/*
 * Writes problem reports from fatal-signal and terminate handlers. InstallCrashHandler fills the
 * global State beforehand: an open folder descriptor, names, notice halves, loaded module ranges
 * and the build id. OnSignal and OnTerminate then only copy prepared bytes into a new file through
 * WriteReport. UnseenReports lists the .crash files oldest first, and MarkSeen renames one to
 * .seen and keeps at most 20 of those.
 */
#include "base/CrashHandler.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <elf.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "base/XdgFolders.h"

namespace dorvane::crash {

namespace {

namespace fs = std::filesystem;

// Each of these is raised again with its default action after the report.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Caps for the fixed arrays; later modules are dropped and deeper frames are left out.
constexpr std::size_t kMaxModules = 64;
constexpr int kMaxFrames = 64;
constexpr std::size_t kKeptReports = 20;

// The address range [start, end) of one object's loaded segments, its load base for offsets, and
// its file name without the folder.
struct Module {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t base = 0;
    char name[64] = {};
};

// Everything the handler reads, filled before it can run.
struct State {
    // The handler creates files with openat on this descriptor rather than building a path; while
    // it is -1, WriteReport writes nothing.
    int folderFd = -1;
    char program[64] = {};
    char version[32] = {};
    char buildId[64] = {};
    char folder[512] = {};
    char noticeBefore[256] = {};
    char noticeAfter[128] = {};
    std::array<Module, kMaxModules> modules{};
    std::size_t moduleCount = 0;
    long pid = 0;
    // Seconds since the epoch at install; together with pid it keeps report names apart across
    // runs.
    std::int64_t started = 0;
};

State g_state;
// SetActivity can update this at any time; "idle" is written when it is empty.
char g_activity[128] = {};
// Set on first entry, so a second fault during the report, or the abort after OnTerminate, writes
// no second report.
volatile std::sig_atomic_t g_inHandler = 0;
volatile std::sig_atomic_t g_reportCount = 0;
// Static storage gives the handler a stack without any allocation.
alignas(16) char g_altStack[64 * 1024];

// Always null-terminates dst and cuts src to size - 1 characters; size must be at least 1.
void Copy(char* dst, std::size_t size, std::string_view src) {
    const std::size_t n = std::min(size - 1, src.size());
    // An empty view may carry a null pointer, which memcpy must not get.
    if (n > 0) std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// --- async-signal-safe writing ---------------------------------------------------------

struct Out {
    int fd;
    // Partial writes are retried; an error or a zero write just stops, since nothing more can be
    // done in a handler.
    void Put(const char* s, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd, s, n);
            if (w <= 0) return;
            s += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    void Put(const char* s) { Put(s, std::strlen(s)); }
    // Digits fill the buffer from its end backwards; e.g. 255 in base 16 gives "ff", and 0 still
    // gives "0" because of the do-while.
    void Number(std::uint64_t v, int base = 10) {
        char buf[24];
        int i = sizeof buf;
        do {
            buf[--i] = "0123456789abcdef"[v % static_cast<unsigned>(base)];
            v /= static_cast<unsigned>(base);
        } while (v != 0 && i > 0);
        Put(buf + i, sizeof buf - static_cast<std::size_t>(i));
    }
};

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Builds "<program>-<started>-<pid>-<n>.crash" into name.
void ReportName(char* name, std::size_t size, int n) {
    // Example: program "app", started 1000, pid 42 and n 3 give "app-1000-42-3.crash".
    char num[24];
    std::size_t len = 0;
    // Stops one short of size so the closing null always fits; a long program name only truncates
    // the result.
    auto add = [&](const char* s) {
        while (*s && len + 1 < size)
            name[len++] = *s++;
    };
    // Builds the digits without any library call, so the function stays usable inside the handler.
    auto addNumber = [&](std::uint64_t v) {
        int i = sizeof num - 1;
        num[i] = '\0';
        do {
            num[--i] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && i > 0);
        add(num + i);
    };
    add(g_state.program);
    add("-");
    addNumber(static_cast<std::uint64_t>(g_state.started));
    add("-");
    addNumber(static_cast<std::uint64_t>(g_state.pid));
    add("-");
    addNumber(static_cast<std::uint64_t>(n));
    add(".crash");
    name[len] = '\0';
}

void WriteFrames(Out& out, void* const* frames, int count) {
    for (int i = 0; i < count; ++i) {
        const auto pc = reinterpret_cast<std::uintptr_t>(frames[i]);
        out.Put("  #");
        out.Number(static_cast<std::uint64_t>(i));
        out.Put(" ");
        // The last module containing pc wins; pc values outside every module are printed as raw
        // addresses.
        const Module* m = nullptr;
        for (std::size_t k = 0; k < g_state.moduleCount; ++k)
            if (pc >= g_state.modules[k].start && pc < g_state.modules[k].end) m = &g_state.modules[k];
        if (m) {
            out.Put(m->name);
            out.Put("+0x");
            // The offset from the load base stays the same between runs even when the load address
            // changes.
            out.Number(pc - m->base, 16);
        } else {
            out.Put("0x");
            out.Number(pc, 16);
        }
        out.Put("\n");
    }
}

// Writes one report; reason is "signal: ..." or "exception: ..." without a line end.
// Returns the report's number, or -1.
int WriteReport(const char* reasonKey, const char* reason, int sig) {
    if (g_state.folderFd < 0) return -1;
    // The counter advances before the name is built, so each report in one run gets its own file
    // name.
    const int n = g_reportCount + 1;
    g_reportCount = n;
    char name[160];
    ReportName(name, sizeof name, n);
    // O_EXCL refuses to overwrite an existing report, and mode 0600 keeps it to the user.
    const int fd = ::openat(g_state.folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    Out out{fd};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    out.Put("Dorvane problem report\nprogram: ");
    out.Put(g_state.program);
    out.Put("\nversion: ");
    out.Put(g_state.version);
    out.Put("\nbuild-id: ");
    out.Put(g_state.buildId);
    out.Put("\n");
    out.Put(reasonKey);
    out.Put(": ");
    // Signal reports show the number and name; exception reports show the given text instead.
    if (sig > 0) {
        out.Number(static_cast<std::uint64_t>(sig));
        out.Put(" ");
        out.Put(SignalName(sig));
    } else {
        out.Put(reason);
    }
    out.Put("\nactivity: ");
    out.Put(g_activity[0] ? g_activity : "idle");
    out.Put("\ntime: ");
    out.Number(static_cast<std::uint64_t>(now.tv_sec));
    out.Put("\nbacktrace:\n");
    void* frames[kMaxFrames];
    WriteFrames(out, frames, ::backtrace(frames, kMaxFrames));
    ::fsync(fd);
    ::close(fd);

    // The stderr line is noticeBefore, the folder, '/', the file name and noticeAfter, all
    // prepared at install.
    Out err{STDERR_FILENO};
    err.Put(g_state.noticeBefore);
    err.Put(g_state.folder);
    err.Put("/");
    err.Put(name);
    err.Put(g_state.noticeAfter);
    return n;
}

// Only the first signal writes a report; a signal during the report goes straight to its default
// action.
void OnSignal(int sig) {
    if (!g_inHandler) {
        g_inHandler = 1;
        WriteReport("signal", nullptr, sig);
    }
    // Ends the process the way the signal would have, for the shell and core dumps.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Uses the demangled type of the current exception, or the mangled name when demangling fails, and
// adds what() with paths masked for a std::exception; any other type gives only its name.
std::string ExceptionText(std::exception_ptr e) {
    int status = 0;
    const std::type_info* type = abi::__cxa_current_exception_type();
    std::string typeName = "unknown";
    if (type) {
        char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        typeName = status == 0 && demangled ? demangled : type->name();
        // __cxa_demangle returns a malloc'd buffer or null, so free releases it either way.
        std::free(demangled);
    }
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return typeName + ": " + WithoutPaths(ex.what());
    } catch (...) {
    }
    return typeName;
}

void OnTerminate() {
    const std::exception_ptr e = std::current_exception();
    const std::string text = e ? ExceptionText(e) : std::string("terminate without an exception");
    g_inHandler = 1; // the abort below needs no report of its own
    WriteReport("exception", text.c_str(), 0);
    // With the default action restored, abort ends the process without passing through OnSignal.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

// Called by dl_iterate_phdr once per loaded object; returning 1 stops the walk once the table is
// full.
int CollectModule(dl_phdr_info* info, std::size_t, void*) {
    if (g_state.moduleCount >= kMaxModules) return 1;
    Module& m = g_state.modules[g_state.moduleCount];
    // lo and hi span all PT_LOAD segments; an object without any leaves hi <= lo and is skipped
    // below.
    std::uintptr_t lo = UINTPTR_MAX, hi = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD) {
            lo = std::min<std::uintptr_t>(lo, info->dlpi_addr + ph.p_vaddr);
            hi = std::max<std::uintptr_t>(hi, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
        }
        // The program's own build id (the first object is the program).
        if (g_state.moduleCount == 0 && ph.p_type == PT_NOTE) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + ph.p_vaddr);
            const std::uint8_t* end = p + ph.p_memsz;
            // Each note is a header, then the name padded to 4 bytes, then the descriptor padded
            // to 4 bytes.
            while (p + sizeof(ElfW(Nhdr)) <= end) {
                const auto* nh = reinterpret_cast<const ElfW(Nhdr)*>(p);
                const std::uint8_t* desc = p + sizeof(ElfW(Nhdr)) + ((nh->n_namesz + 3) & ~3u);
                if (nh->n_type == NT_GNU_BUILD_ID && desc + nh->n_descsz <= end) {
                    std::size_t k = 0;
                    // Two hex digits per byte while room for the null remains; a longer id is cut
                    // off.
                    for (std::uint32_t b = 0; b < nh->n_descsz && k + 2 < sizeof g_state.buildId; ++b) {
                        g_state.buildId[k++] = "0123456789abcdef"[desc[b] >> 4];
                        g_state.buildId[k++] = "0123456789abcdef"[desc[b] & 15];
                    }
                    g_state.buildId[k] = '\0';
                }
                p = desc + ((nh->n_descsz + 3) & ~3u);
            }
        }
    }
    if (hi <= lo) return 0;
    m.start = lo;
    m.end = hi;
    m.base = info->dlpi_addr;
    // The first object gets the program name from the setup instead of its dlpi_name.
    const std::string_view path = g_state.moduleCount == 0
                                      ? std::string_view(g_state.program)
                                      : std::string_view(info->dlpi_name ? info->dlpi_name : "");
    const auto slash = path.rfind('/');
    Copy(m.name, sizeof m.name, slash == std::string_view::npos ? path : path.substr(slash + 1));
    ++g_state.moduleCount;
    return 0;
}

} // namespace

// Returns false when no folder is set or it cannot be opened. Calling it again reopens the folder
// and refills State.
bool InstallCrashHandler(const CrashSetup& setup) {
    std::error_code ec;
    if (setup.folder.empty()) return false;
    // Errors are ignored here; the open below decides whether the folder can be used.
    fs::create_directories(setup.folder, ec);
    const int fd = ::open(setup.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    ::fchmod(fd, 0700);
    if (g_state.folderFd >= 0) ::close(g_state.folderFd);
    g_state.folderFd = fd;
    Copy(g_state.program, sizeof g_state.program, setup.program);
    Copy(g_state.version, sizeof g_state.version, setup.version);
    Copy(g_state.folder, sizeof g_state.folder, setup.folder.string());
    Copy(g_state.noticeBefore, sizeof g_state.noticeBefore, setup.noticeBefore);
    Copy(g_state.noticeAfter, sizeof g_state.noticeAfter, setup.noticeAfter);
    // Stays "unknown" unless CollectModule finds a GNU build-id note in the program.
    Copy(g_state.buildId, sizeof g_state.buildId, "unknown");
    g_state.pid = static_cast<long>(::getpid());
    g_state.started = static_cast<std::int64_t>(std::time(nullptr));
    // Reset so a second install does not append to the old module list.
    g_state.moduleCount = 0;
    ::dl_iterate_phdr(CollectModule, nullptr);
    // backtrace() loads its unwinder on first use: do that now, not in the handler.
    void* warm[2];
    ::backtrace(warm, 2);

    // The alternate stack gives the handler room even when the fault was a stack overflow.
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    ::sigaltstack(&alt, nullptr);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    // SA_ONSTACK runs the handler on the alternate stack set above.
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
    std::set_terminate(OnTerminate);
    return true;
}

// With no state folder, the folder stays empty and InstallCrashHandler then returns false.
CrashSetup ProgramCrashSetup(const std::string& program, const Texts& texts) {
    CrashSetup s;
    s.program = program;
    s.version = DORVANE_VERSION;
    if (const fs::path state = StateFolder(); !state.empty()) s.folder = state / "crash";
    // The notice is made now; the handler only copies its two halves around the path.
    const std::string notice = texts.Msg(msg::CrashCliNotice, "\x01");
    // Without the marker, noticeBefore holds the whole message and noticeAfter stays empty.
    const auto mark = notice.find('\x01');
    s.noticeBefore = program + ": " + notice.substr(0, mark);
    if (mark != std::string::npos) s.noticeAfter = notice.substr(mark + 1);
    return s;
}

void SetActivity(std::string_view activity) {
    // At most 126 characters are kept; e.g. a 200-character activity is cut to its first 126.
    Copy(g_activity, sizeof g_activity - 1, activity);
}

// Returns the path of the new report, or an empty path when none was written; the name is rebuilt
// from the same number, so it matches the file.
fs::path WriteExceptionReport(std::string_view exceptionText) {
    const std::string text = WithoutPaths(exceptionText);
    const int n = WriteReport("exception", text.c_str(), 0);
    if (n < 0) return {};
    char name[160];
    ReportName(name, sizeof name, n);
    return fs::path(g_state.folder) / name;
}

// Delimiters are kept, and each word between them that contains '/' becomes "<path>"; e.g. "open
// /tmp/a failed" becomes "open <path> failed".
std::string WithoutPaths(std::string_view text) {
    auto delimiter = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '\'' || c == '[' || c == ']' ||
               c == '(' || c == ')' || c == ',';
    };
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (delimiter(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !delimiter(text[j]))
            ++j;
        const std::string_view word = text.substr(i, j - i);
        out += word.find('/') != std::string_view::npos ? std::string("<path>") : std::string(word);
        i = j;
    }
    return out;
}

// Only regular .crash files are listed, oldest write time first; a missing folder gives an empty
// list.
std::vector<fs::path> UnseenReports(const fs::path& folder) {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".crash" && e.is_regular_file(ec))
            found.emplace_back(e.last_write_time(ec), e.path());
    // Pairs sort by time first, then by path when times are equal.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

void MarkSeen(const fs::path& report) {
    std::error_code ec;
    fs::path seen = report;
    // The report is renamed rather than deleted; only the number of .seen files is trimmed.
    seen.replace_extension(".seen");
    fs::rename(report, seen, ec);
    std::vector<std::pair<fs::file_time_type, fs::path>> all;
    for (const auto& e : fs::directory_iterator(report.parent_path(), ec))
        if (e.path().extension() == ".seen") all.emplace_back(e.last_write_time(ec), e.path());
    if (all.size() <= kKeptReports) return;
    std::sort(all.begin(), all.end());
    // Removes the oldest files until 20 remain; e.g. 23 .seen files lose the 3 oldest.
    for (std::size_t i = 0; i + kKeptReports < all.size(); ++i)
        fs::remove(all[i].second, ec);
}

// The variable's value "segv", "abort" or "throw" forces that kind of crash; any other value does
// nothing.
void SelfTestFromEnvironment() {
    const char* how = std::getenv("DORVANE_CRASH_SELFTEST");
    if (!how) return;
    const std::string_view h(how);
    if (h == "segv") {
        // An address in the never-mapped first page (not null, which sanitizers catch first).
        volatile std::uintptr_t address = 16;
        *reinterpret_cast<volatile int*>(address) = 1;
    } else if (h == "abort") {
        std::abort();
    } else if (h == "throw") {
        throw std::runtime_error("crash self-test in /tmp/not-a-user-path");
    }
}

} // namespace dorvane::crash
