/*
 * Runs an analyser on a worker thread while the calling thread delivers its reports. Each Report*
 * call stores its text or percent under the mutex, and Hand posts a Pending kind and blocks until
 * Run has passed it to the session or view. Reports therefore arrive one at a time, in order, on
 * the calling thread. Run returns after the worker sets finished_ and is joined.
 */
#include "core/ScanThread.h"

#include "core/Session.h"

namespace dorvane {

TScanThread::TScanThread(Session& session, Analyser analyser)
    : AnalyserFn(std::move(analyser)), session_(session) {}

TScanThread::~TScanThread() = default;

int TScanThread::Run() {
    std::thread worker([this] {
        int result = 0;
        try {
            result = AnalyserFn ? AnalyserFn(session_, this) : 0;
        } catch (...) {
            result = 0; // an analyser that raises counts as an unreadable drive
        }
        // Setting both under the mutex and notifying is what lets Run's wait end.
        std::lock_guard lock(mutex_);
        ResultCode = result;
        finished_ = true;
        cv_.notify_all();
    });
    // Serve the worker's reports here, on the caller's thread, while it waits.
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return finished_ || pending_ != Pending::None; });
        if (pending_ != Pending::None) {
            const Pending kind = pending_;
            const std::string text = Text;
            const int percent = Percent;
            // The view is called without the lock held; the worker stays blocked in Hand, so Text
            // and Percent cannot change meanwhile.
            lock.unlock();
            switch (kind) {
            case Pending::Log:
                session_.Log(text);
                break;
            case Pending::Status:
                if (!session_.quiet) session_.View().LogStatus(text);
                break;
            case Pending::Progress:
                session_.View().SetProgress(percent);
                break;
            case Pending::None:
                break;
            }
            lock.lock();
            // Clearing pending_ wakes the worker in Hand's second wait.
            pending_ = Pending::None;
            cv_.notify_all();
            continue;
        }
        // finished_ is tested only after a pending report has been served.
        if (finished_) break;
    }
    lock.unlock();
    worker.join();
    return ResultCode;
}

void TScanThread::Hand(Pending kind) {
    std::unique_lock lock(mutex_);
    // The first wait keeps an earlier report from being overwritten; the second holds the caller
    // until Run has taken this one.
    cv_.wait(lock, [this] { return pending_ == Pending::None; });
    pending_ = kind;
    cv_.notify_all();
    cv_.wait(lock, [this] { return pending_ == Pending::None; });
}

void TScanThread::ReportLog(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        Text = text;
    }
    Hand(Pending::Log);
}

void TScanThread::ReportStatus(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        Text = text;
    }
    Hand(Pending::Status);
}

void TScanThread::ReportProgress(int percent) {
    {
        std::lock_guard lock(mutex_);
        Percent = percent;
    }
    Hand(Pending::Progress);
}

// A null thread means the analyser runs on this thread, so the call goes straight to the session.
void ReportLog(Session& session, TScanThread* thread, const std::string& text) {
    if (thread)
        thread->ReportLog(text);
    else
        session.Log(text);
}

void ReportStatus(Session& session, TScanThread* thread, const std::string& text) {
    if (thread)
        thread->ReportStatus(text);
    else if (!session.quiet)
        session.View().LogStatus(text);
}

void ReportProgress(Session& session, TScanThread* thread, int percent) {
    if (thread)
        thread->ReportProgress(percent);
    else
        session.View().SetProgress(percent);
}

} // namespace dorvane
