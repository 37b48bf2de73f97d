#pragma once
// One run of secure erase on its own thread: erase all data, or clean free space, of one
// volume, reporting through a CleanReport and stopping when the running flag clears. The
// last event of every run is CleanCode::Ended.

#include <atomic>
#include <thread>

#include "erase/CleanReport.h"
#include "erase/CleanSafety.h"
#include "erase/CleanTarget.h"

namespace dorvane {

class Texts;

struct CleanRequest {
    CleanTarget target;
    bool eraseAll = false;
};

class TCleanThread {
  public:
    // running is set by the caller before Start and cleared to cancel; texts and report
    // must outlive the thread.
    TCleanThread(CleanRequest request, CleanReport& report, std::atomic<bool>& running, const Texts& texts,
                 CleanEnvironment env);
    ~TCleanThread(); // waits for the run to end
    TCleanThread(const TCleanThread&) = delete;
    TCleanThread& operator=(const TCleanThread&) = delete;

    void Start();
    void Wait();
    // True once the run has posted its last event.
    bool Done() const { return done_.load(); }
    CleanOutcome Outcome() const { return outcome_.load(); }

    // The whole run on the caller's thread: the checks again, the operation, code 0.
    static CleanOutcome Execute(const CleanRequest& request, CleanReport& report,
                                const std::atomic<bool>& running, const Texts& texts,
                                const CleanEnvironment& env);

  private:
    CleanRequest request_;
    CleanReport& report_;
    std::atomic<bool>& running_;
    const Texts& texts_;
    CleanEnvironment env_;
    std::atomic<CleanOutcome> outcome_{CleanOutcome::Failed};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace dorvane
