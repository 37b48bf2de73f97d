#pragma once
// The CLI's view of a scan or recovery: log lines on stderr, and a progress bar there
// only when stderr is a terminal.

#include "base/Report.h"

namespace dorvane::cli {

class CliView final : public ScanView {
  public:
    explicit CliView(bool verbose = true);
    void LogLine(const std::string& text, LogKind kind, bool box) override;
    void LogStatus(const std::string& text) override;
    void SetProgress(int percent) override;
    // Clears a progress bar line before normal output.
    void Finish();

  private:
    void ClearBar();
    bool tty_ = false;
    bool verbose_ = true;
    bool barShown_ = false;
    int lastPercent_ = -1;
};

} // namespace dorvane::cli
