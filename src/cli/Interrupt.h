#pragma once
// Ctrl-C while a command runs: the first one asks the work to stop (what was done so far is
// still reported, and the command ends with kInterrupted); a second one ends the program
// at once. main() installs one guard for the whole command, so a Ctrl-C while the drives
// are being listed counts as well.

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
    sigset_t oldMask_{};
};

// True once a Ctrl-C came while a guard was installed. Work that clears the stop request
// as it starts (a scan, a recovery) asks this to set it again.
bool Interrupted();

} // namespace dorvane::cli
