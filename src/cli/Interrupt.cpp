#include "cli/Interrupt.h"

#include <unistd.h>

namespace dorvane::cli {

namespace {

// A signal handler reaches only what has static storage.
std::atomic<bool>* g_stop = nullptr;
std::atomic<int> g_interrupts{0}; // lock-free, so safe in the handler

extern "C" void OnInterrupt(int) {
    if (g_interrupts.fetch_add(1) > 0) ::_exit(130); // the shell's code for a run ended by SIGINT
    if (g_stop) g_stop->store(true);
}

} // namespace

InterruptGuard::InterruptGuard() {
    g_stop = nullptr;
    g_interrupts = 0;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_);
    // A parent that started us with SIGINT blocked would hold every Ctrl-C back until the
    // end; one already pending arrives here, with the handler in place.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, &oldMask_);
}

InterruptGuard::~InterruptGuard() {
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    sigaction(SIGINT, &old_, nullptr);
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
