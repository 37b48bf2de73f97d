#pragma once
// Posting a run's events: the percentage only when it changes, and the first error only,
// since what fails after it is its consequence.

#include <cstdint>
#include <string>

#include "erase/CleanReport.h"

namespace dorvane {

class Texts;

class CleanProgress {
  public:
    explicit CleanProgress(CleanReport& report) : report_(report) {}

    void Post(CleanCode code, std::int64_t value) { report_.Post({code, value, {}}); }
    // Code 1 when done of total makes a new whole percentage.
    void Percent(std::int64_t done, std::int64_t total);
    void Error(int error, const std::string& text);
    // A failed write: the step's text, the system's message and its number.
    void WriteError(int error, const Texts& texts);
    bool Failed() const { return failed_; }

  private:
    CleanReport& report_;
    int percent_ = -1;
    bool failed_ = false;
};

} // namespace dorvane
