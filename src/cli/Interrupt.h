#pragma once
// Ctrl-C while a command runs: the first one asks the work to stop (what was done so far is
// still reported, and the command ends with kInterrupted); a second one ends the program
// at once. main() installs one guard as it starts, so a Ctrl-C while the program sets
// itself up or lists the drives counts as well.

#include <atomic>
#include <csignal>

namespace dorvane::cli {

class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    // From now on a Ctrl-C also sets stop; set at once when one came already.
    void Watch(std::atomic<bool>& stop);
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
