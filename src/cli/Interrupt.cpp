#include "cli/Interrupt.h"

#include <unistd.h>

namespace dorvane::cli {

namespace {

// A signal handler reaches only what has static storage.
std::atomic<bool>* g_stop = nullptr;
std::atomic<int> g_interrupts{0}; // lock-free, so safe in the handler

extern "C" void OnInterrupt(int signal) {
    // The shell's code for a run ended by that signal (130 for SIGINT).
    if (g_interrupts.fetch_add(1) > 0) ::_exit(128 + signal);
    if (g_stop) g_stop->store(true);
}

} // namespace

InterruptGuard::InterruptGuard() {
    g_stop = nullptr;
    g_interrupts = 0;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigset_t stops;
    sigemptyset(&stops);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &sa, &old_[i]);
        sigaddset(&stops, kSignals[i]);
    }
    // A parent that started us with these blocked would hold every one back until the
    // end; one already pending arrives here, with the handler in place.
    sigprocmask(SIG_UNBLOCK, &stops, &oldMask_);
}

InterruptGuard::~InterruptGuard() {
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &old_[i], nullptr);
    g_stop = nullptr;
}

void InterruptGuard::Watch(std::atomic<bool>& stop) {
    g_stop = &stop;
    if (Interrupted()) stop = true;
}

bool Interrupted() {
    return g_interrupts.load() > 0;
}

} // namespace dorvane::cli
