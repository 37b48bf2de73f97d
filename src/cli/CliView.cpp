/*
 * Writes a scan's log lines and one progress line, redrawn in place, to stderr. The constructor
 * measures the terminal once, and a width of zero turns off both LogStatus and SetProgress. Those
 * two overwrite the current line with a carriage return and erase-to-end, then set barShown_, so
 * LogLine and Finish wipe the line before printing normal output. BeginDrive sets the size and
 * start time that the byte, rate and time-left figures come from. Until a positive size is given,
 * only the bar and the percent show.
 */
#include "cli/CliView.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include <fmt/format.h>

#include "base/Utf8.h"
#include "cli/TerminalFit.h"

namespace dorvane::cli {

namespace {

// Divides by 1024 until the value is under 1024 or the unit reaches TiB. Plain bytes get no
// decimals. For example, 800 gives "800 B" and 1536 gives "1.5 KiB".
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

// The terminal width is asked for only when progress is wanted. A zero columns_ keeps both the
// status line and the progress line silent.
CliView::CliView(bool verbose, bool progress)
    : columns_(progress ? TerminalColumns(STDERR_FILENO) : 0), verbose_(verbose) {}

void CliView::BeginDrive(std::int64_t bytes) {
    // A size of zero or less stays 0, which leaves the byte, rate and time-left parts out of the
    // bar.
    driveBytes_ = bytes > 0 ? bytes : 0;
    started_ = std::chrono::steady_clock::now();
    // With -1 here, the first SetProgress of the new drive always draws, even at the percent the
    // last drive ended on.
    lastPercent_ = -1;
}

void CliView::ClearBar() {
    if (barShown_) {
        std::fputs("\r\033[K", stderr);
        barShown_ = false;
    }
}

void CliView::LogLine(const std::string& text, LogKind kind, bool /*box*/) {
    // Info lines are dropped when not verbose. Warnings and errors always print.
    if (!verbose_ && kind == LogKind::Info) return;
    // The bar is wiped first, or the log text would be written after the partial progress line.
    ClearBar();
    const char* prefix = kind == LogKind::Error ? "error: " : kind == LogKind::Warning ? "warning: " : "";
    // Lines name files from disk: an escape sequence there is shown, never obeyed.
    std::fprintf(stderr, "%s%s\n", prefix, PrintableUtf8(text).c_str());
}

void CliView::LogStatus(const std::string& text) {
    if (columns_ == 0 || !verbose_) return;
    // In the progress line's place, one column short of the width: a full line would wrap
    // and scroll on some terminals. The next line clears it.
    std::fprintf(stderr, "\r\033[K%s", FitMiddle(PrintableUtf8(text), columns_ - 1).c_str());
    barShown_ = true;
    std::fflush(stderr);
}

void CliView::SetProgress(int percent) {
    // The raw percent, before clamping, is compared to the last one, so an unchanged value costs
    // no redraw.
    if (columns_ == 0 || percent == lastPercent_) return;
    lastPercent_ = percent;
    const int shown = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    std::string bytes, rate, left;
    // Bytes done are estimated from the percent, not measured. They show only when the size is
    // known and the percent is 1 to 100.
    if (driveBytes_ > 0 && percent > 0 && percent <= 100) {
        const double done = static_cast<double>(driveBytes_) * percent / 100;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        bytes = "  " + Bytes(done) + " of " + Bytes(static_cast<double>(driveBytes_));
        // Under half a second the elapsed time is too short for a steady rate. done is above zero
        // here, so perSecond is never zero.
        if (seconds > 0.5) {
            const double perSecond = done / seconds;
            // Example: a 10 GiB drive at 25% after 20 s gives 2.5 GiB done at 128 MiB/s. The
            // remaining 7.5 GiB then takes 60 s, shown as "1:00 left".
            const auto s = static_cast<long long>((static_cast<double>(driveBytes_) - done) / perSecond);
            rate = "  " + Bytes(perSecond) + "/s";
            left = fmt::format("  {}:{:02} left", s / 60, s % 60);
        }
    }
    const auto bar = [shown](int width) {
        // Integer division: 37% of a width of 40 gives 14 '#' and 26 spaces.
        const int filled = shown * width / 100;
        return "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(width - filled), ' ') + "] ";
    };
    const std::string percentText = fmt::format("{:3}%", shown);
    // The longest form that fits, one column short of the width so the line never wraps.
    const std::string forms[] = {
        bar(40) + percentText + bytes + rate + left,
        bar(20) + percentText + bytes + rate + left,
        bar(10) + percentText + bytes + left,
        bar(10) + percentText + left,
        percentText + left,
    };
    // If not even the shortest form fits, the bare percent is printed.
    std::string line = percentText;
    for (const auto& f : forms)
        if (f.size() < columns_) {
            line = f;
            break;
        }
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    barShown_ = true;
    std::fflush(stderr);
}

// Only wipes the bar; the state for another drive is reset by BeginDrive.
void CliView::Finish() {
    ClearBar();
}

} // namespace dorvane::cli
