#pragma once
// Ctrl-C while work runs: the first one asks the work to stop (what was done so far is
// still reported); a second one ends the program at once.

#include <atomic>
#include <csignal>

namespace dorvane::cli {

class InterruptGuard {
  public:
    explicit InterruptGuard(std::atomic<bool>& stop);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    struct sigaction old_ {};
};

} // namespace dorvane::cli
