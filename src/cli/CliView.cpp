#include "cli/CliView.h"

#include <cstdio>
#include <unistd.h>

namespace dorvane::cli {

CliView::CliView(bool verbose) : tty_(::isatty(STDERR_FILENO) == 1), verbose_(verbose) {}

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
    std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
}

void CliView::LogStatus(const std::string& text) {
    if (!tty_ || !verbose_) return;
    ClearBar();
    std::fprintf(stderr, "%s\r", text.c_str());
}

void CliView::SetProgress(int percent) {
    if (!tty_ || percent == lastPercent_) return;
    lastPercent_ = percent;
    const int width = 40;
    const int filled = percent < 0 ? 0 : percent > 100 ? width : percent * width / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                 width - filled, "", percent);
    barShown_ = true;
    std::fflush(stderr);
}

void CliView::Finish() {
    ClearBar();
}

} // namespace dorvane::cli
