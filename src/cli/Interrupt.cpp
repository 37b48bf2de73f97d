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

InterruptGuard::InterruptGuard(std::atomic<bool>& stop) {
    g_stop = &stop;
    g_interrupts = 0;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &old_, nullptr);
    g_stop = nullptr;
}

} // namespace dorvane::cli
