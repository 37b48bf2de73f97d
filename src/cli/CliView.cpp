#include "cli/CliView.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include <fmt/format.h>

#include "base/Utf8.h"

namespace dorvane::cli {

namespace {

std::string Bytes(double n) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    while (n >= 1024 && u < 4) {
        n /= 1024;
        ++u;
    }
    return u == 0 ? fmt::format("{:.0f} {}", n, units[u]) : fmt::format("{:.1f} {}", n, units[u]);
}

} // namespace

CliView::CliView(bool verbose)
    : tty_(::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1), verbose_(verbose) {}

void CliView::BeginDrive(std::int64_t bytes) {
    driveBytes_ = bytes > 0 ? bytes : 0;
    started_ = std::chrono::steady_clock::now();
    lastPercent_ = -1;
}

void CliView::ClearBar() {
    if (barShown_) {
        std::fputs("\r\033[K", stderr);
        barShown_ = false;
    }
}

void CliView::LogLine(const std::string& text, LogKind kind, bool /*box*/) {
    if (!verbose_ && kind == LogKind::Info) return;
    ClearBar();
    const char* prefix = kind == LogKind::Error ? "error: " : kind == LogKind::Warning ? "warning: " : "";
    // Lines name files from disk: an escape sequence there is shown, never obeyed.
    std::fprintf(stderr, "%s%s\n", prefix, PrintableUtf8(text).c_str());
}

void CliView::LogStatus(const std::string& text) {
    if (!tty_ || !verbose_) return;
    ClearBar();
    std::fprintf(stderr, "%s\r", PrintableUtf8(text).c_str());
}

void CliView::SetProgress(int percent) {
    if (!tty_ || percent == lastPercent_) return;
    lastPercent_ = percent;
    const int width = 40;
    const int filled = percent < 0 ? 0 : percent > 100 ? width : percent * width / 100;
    std::string detail;
    if (driveBytes_ > 0 && percent > 0 && percent <= 100) {
        const double done = static_cast<double>(driveBytes_) * percent / 100;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        detail = "  " + Bytes(done) + " of " + Bytes(static_cast<double>(driveBytes_));
        if (seconds > 0.5) {
            const double rate = done / seconds;
            const auto left = static_cast<long long>((static_cast<double>(driveBytes_) - done) / rate);
            detail += fmt::format("  {}/s  {}:{:02} left", Bytes(rate), left / 60, left % 60);
        }
    }
    std::fprintf(stderr, "\r\033[K[%.*s%*s] %3d%%%s", filled, "########################################",
                 width - filled, "", percent, detail.c_str());
    barShown_ = true;
    std::fflush(stderr);
}

void CliView::Finish() {
    ClearBar();
}

} // namespace dorvane::cli
