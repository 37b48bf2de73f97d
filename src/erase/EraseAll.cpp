/*
 * Erases a whole volume. It reads how to rebuild the file system, overwrites every byte with zeros
 * block by block, syncs, and then rebuilds the file system even after a cancel or a write error.
 * The outcome is Failed after any error, Done only when every byte was written and the run was not
 * stopped, and Cancelled otherwise.
 */
#include "erase/EraseAll.h"

#include <algorithm>
#include <vector>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "erase/CleanProgress.h"
#include "erase/FormatRecipe.h"
#include "erase/StagedFormat.h"
#include "erase/VolumeWriter.h"
#include "volume/Device.h"

namespace dorvane {

CleanOutcome EraseAllData(VolumeWriter& writer, const CleanTarget& target, CleanReport& report,
                          const std::atomic<bool>& running, const Texts& texts) {
    CleanProgress progress(report);
    // How to make the file system again is read before the wipe takes it away.
    const std::optional<FormatRecipe> recipe = RecipeFor(target.FsType, writer);

    const std::vector<std::uint8_t> zeros(kEraseBlockBytes, 0);
    const std::int64_t length = writer.Length();
    std::int64_t done = 0;
    // Posting 0 first shows the start before any block is written; an empty volume posts 100.
    progress.Percent(0, length);
    while (done < length && running.load()) {
        // The last block is cut to what remains, e.g. ten and a half blocks end with a half-block
        // write.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(length - done, kEraseBlockBytes));
        if (const int e = writer.Write(done, zeros.data(), n)) {
            progress.WriteError(e, texts);
            break;
        }
        done += static_cast<std::int64_t>(n);
        progress.Percent(done, length);
    }
    // A cancel or a failed write leaves done short of length.
    const bool wiped = done == length;
    // A sync error is reported only when no earlier error was.
    if (const int e = writer.Sync(); e && !progress.Failed()) progress.WriteError(e, texts);

    // The clean-up step: the volume gets a file system again, also after a cancel.
    if (recipe) {
        progress.Post(CleanCode::Stage, 0);
        // The rebuild is told whether the wipe finished without error.
        const FormatResult made = RecreateFileSystem(*recipe, writer, wiped && !progress.Failed());
        if (!made.ok()) {
            const std::string why = made.detail.empty()
                                        ? FormatOsError(texts.Msg(msg::EraseWriteFailed), made.error)
                                        : made.detail;
            progress.Error(made.error, texts.Msg(msg::RecreateFailed, why));
        }
    }
    if (progress.Failed()) return CleanOutcome::Failed;
    // running is read again here, so a stop after the last block still counts as Cancelled.
    return wiped && running.load() ? CleanOutcome::Done : CleanOutcome::Cancelled;
}

} // namespace dorvane
