#pragma once
// The CLI's view of a scan or recovery: log lines on stderr, and a progress line there
// whenever stderr is a terminal (stdout may be a file), fitted to its width and redrawn
// in place.

#include <chrono>
#include <cstdint>

#include "base/Report.h"

namespace dorvane::cli {

class CliView final : public ScanView {
  public:
    // verbose: info lines too; progress: the progress line, when stderr is a terminal.
    explicit CliView(bool verbose = true, bool progress = true);
    void LogLine(const std::string& text, LogKind kind, bool box) override;
    void LogStatus(const std::string& text) override;
    void SetProgress(int percent) override;
    // A scan of a drive of this many bytes starts: the bar shows the bytes done, the rate
    // and the time left from here on.
    void BeginDrive(std::int64_t bytes);
    // Clears a progress bar line before normal output.
    void Finish();

  private:
    void ClearBar();
    std::size_t columns_ = 0; // of the terminal on stderr; 0: none, or no progress asked for
    bool verbose_ = true;
    bool barShown_ = false;
    int lastPercent_ = -1;
    std::int64_t driveBytes_ = 0;
    std::chrono::steady_clock::time_point started_;
};

} // namespace dorvane::cli
