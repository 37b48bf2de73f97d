/*
 * Records each call from the scan into public vectors in arrival order. A test can then read back
 * log lines with their kind and box flag, status texts and progress percentages. onStatus, when
 * set, lets a test act as each status arrives, during the scan.
 */
#pragma once
// A view that keeps every log line, status and progress value, for tests.

#include <functional>
#include <string>
#include <vector>

#include "base/Report.h"

namespace dorvane::test {

class RecordingView : public ScanView {
  public:
    struct Line {
        std::string text;
        LogKind kind;
        bool box;
    };
    void LogLine(const std::string& text, LogKind kind, bool box) override {
        lines.push_back({text, kind, box});
    }
    void LogStatus(const std::string& text) override {
        statuses.push_back(text);
        if (onStatus) onStatus(text);
    }
    void SetProgress(int percent) override { progress.push_back(percent); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& l : lines)
            t.push_back(l.text);
        return t;
    }
    // Compares whole log texts exactly; a part of a line does not match.
    bool Has(const std::string& text) const {
        for (const auto& l : lines)
            if (l.text == text) return true;
        return false;
    }

    std::vector<Line> lines;
    std::vector<std::string> statuses;
    std::vector<int> progress;
    std::function<void(const std::string&)> onStatus;
};

} // namespace dorvane::test
