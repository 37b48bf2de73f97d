#pragma once
// Ctrl-C while a command runs, and SIGTERM and SIGHUP (a kill, a closed terminal) alike:
// the first one asks the work to stop (what was done so far is still reported, and the
// command ends with kInterrupted); a second one ends the program at once. main() installs
// one guard as it starts, so one that comes while the program sets itself up or lists the
// drives counts as well.

#include <array>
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
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, kSignals.size()> old_{};
    sigset_t oldMask_{};
};

// True once a Ctrl-C (or SIGTERM, SIGHUP) came while a guard was installed. Work that clears the stop request
// as it starts (a scan, a recovery) asks this to set it again.
bool Interrupted();

} // namespace dorvane::cli
