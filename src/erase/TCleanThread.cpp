/*
 * Runs one clean request either on a worker thread (Start, then Wait) or directly through Execute,
 * which checks the target again, opens the volume writer and hands it to the erase-all, NTFS or
 * FAT cleaner. Every path through Execute posts CleanCode::Ended as its last event.
 */
#include "erase/TCleanThread.h"

#include <exception>

#include "erase/EraseAll.h"
#include "erase/FatFreeSpace.h"
#include "erase/NtfsFreeSpace.h"
#include "erase/VolumeWriter.h"

namespace dorvane {

TCleanThread::TCleanThread(CleanRequest request, CleanReport& report, std::atomic<bool>& running,
                           const Texts& texts, CleanEnvironment env)
    : request_(std::move(request)), report_(report), running_(running), texts_(texts), env_(std::move(env)) {}

// Joining here keeps the thread from running on after request_, env_ and the atomics it uses are
// destroyed.
TCleanThread::~TCleanThread() {
    Wait();
}

void TCleanThread::Start() {
    // outcome_ is stored before done_ is set, so a caller that sees Done() true reads the final
    // outcome.
    thread_ = std::thread([this] {
        outcome_ = Execute(request_, report_, running_, texts_, env_);
        done_ = true;
    });
}

void TCleanThread::Wait() {
    if (thread_.joinable()) thread_.join();
}

CleanOutcome TCleanThread::Execute(const CleanRequest& request, CleanReport& report,
                                   const std::atomic<bool>& running, const Texts& texts,
                                   const CleanEnvironment& env) {
    // Failed stays the outcome when the checks or the opening refuse.
    CleanOutcome outcome = CleanOutcome::Failed;
    try {
        const CleanTarget& t = request.target;
        if (const auto refused = CheckCleanable(t, request.eraseAll, env, texts)) {
            report.Post({CleanCode::Error, refused->error, refused->text});
        } else if (WriterOpen opened = VolumeWriter::Open(t.Device, t.Offset, t.Length); !opened.writer) {
            const CleanRefusal r = OpenRefusal(opened.error, opened.reason, t.Device, texts);
            report.Post({CleanCode::Error, r.error, r.text});
        } else if (request.eraseAll) {
            outcome = EraseAllData(*opened.writer, t, report, running, texts);
        } else if (t.FsType == 3) {
            outcome = CleanNtfsFreeSpace(*opened.writer, t, report, running, texts);
        } else {
            outcome = CleanFatFreeSpace(*opened.writer, t, report, running, texts);
        }
    } catch (const std::exception& e) {
        // Out of memory for a table or a plan: the run ends as failed, the volume as it is.
        report.Post({CleanCode::Error, 0, e.what()});
        outcome = CleanOutcome::Failed;
    }
    // Posted after the try block, so it also follows an error caught there.
    report.Post({CleanCode::Ended, 0, {}});
    return outcome;
}

} // namespace dorvane
