#pragma once
// How the engine reaches whatever shows its work (the window, the CLI, a test):
// log lines, the running status line and the progress bar.

#include <string>

namespace dorvane {

enum class LogKind { Info, Warning, Error };

class ScanView {
  public:
    virtual ~ScanView() = default;
    // Appends a new status-log line; box asks for a message box as well.
    virtual void LogLine(const std::string& text, LogKind kind, bool box) = 0;
    // Replaces the last status-log line (adds one when the log is empty).
    virtual void LogStatus(const std::string& text) = 0;
    virtual void SetProgress(int percent) = 0;
};

// Drops everything; the default until a real view is attached.
class NullView final : public ScanView {
  public:
    void LogLine(const std::string&, LogKind, bool) override {}
    void LogStatus(const std::string&) override {}
    void SetProgress(int) override {}
};

} // namespace dorvane
