/*
 * Turns a run's progress and failures into posted events, dropping repeated percentages and every
 * error after the first.
 */
#include "erase/CleanProgress.h"

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "volume/Device.h"

namespace dorvane {

void CleanProgress::Percent(std::int64_t done, std::int64_t total) {
    // No total counts as finished; e.g. 512 of 2048 gives 25, and a later 513 still gives 25 and
    // posts nothing.
    const int p =
        total > 0 ? static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total)) : 100;
    if (p == percent_) return;
    percent_ = p;
    Post(CleanCode::Percent, p);
}

void CleanProgress::Error(int error, const std::string& text) {
    if (failed_) return;
    failed_ = true;
    report_.Post({CleanCode::Error, error, text});
}

void CleanProgress::WriteError(int error, const Texts& texts) {
    Error(error, FormatOsError(texts.Msg(msg::EraseWriteFailed), error));
}

} // namespace dorvane
