/*
 * Builds the two read buffers of a carving run and drives the 5-second "long analysis" clock,
 * which reports to the observer at most once per interval and stays silent without one.
 */
#include "smartscan/CarveContext.h"

namespace dorvane {

namespace {
constexpr auto kStatusEvery = std::chrono::milliseconds(5000);
}

CarveContext::CarveContext(CarveObserver* observer, bool detectExistingFiles)
    : detectExisting(detectExistingFiles), observer_(observer), primary_(kChunk + 512),
      secondary_(kChunk + 512) {}

void CarveContext::BeginCandidate() {
    // Without an observer the clock is never set; Tick returns before comparing it.
    if (observer_) nextStatus_ = std::chrono::steady_clock::now() + kStatusEvery;
}

void CarveContext::Tick() {
    if (!observer_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextStatus_) return;
    nextStatus_ = now + kStatusEvery;
    observer_->LongAnalysis();
}

} // namespace dorvane
