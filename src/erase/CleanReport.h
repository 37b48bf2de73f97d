#pragma once
// What a run of secure erase tells whoever shows it (the dialog, the CLI, a test), as
// numbered events posted from the worker thread.

#include <cstdint>
#include <string>

namespace dorvane {

enum class CleanCode : int {
    Ended = 0,        // the run is over; nothing follows
    Percent = 1,      // value: 0..100
    Error = 2,        // value: the system's error number; text: what failed and why
    ClusterTotal = 3, // value: the clusters the free-space pass counts to
    ClustersDone = 4, // value: clusters done of that total
    Stage = 5,        // value: 0 "finalizing", else the stage number
    StageTotal = 6,   // value: the number of stages that follow
};

struct CleanEvent {
    CleanCode code = CleanCode::Ended;
    std::int64_t value = 0;
    std::string text;
};

class CleanReport {
  public:
    virtual ~CleanReport() = default;
    // Called on the worker's thread; must not block for long.
    virtual void Post(const CleanEvent& event) = 0;
};

// How a run ended.
enum class CleanOutcome { Done, Failed, Cancelled };

} // namespace dorvane
