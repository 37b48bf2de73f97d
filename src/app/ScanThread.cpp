#include "app/ScanThread.h"

#include <exception>

#include "app/Session.h"
#include "base/MessageIds.h"

namespace dorvane {

namespace {
// A running status line (a file name, a count) changes faster than anyone reads it.
constexpr auto kStatusInterval = std::chrono::milliseconds(100);
// How long the waiting thread sleeps between turns of its window's event loop.
constexpr auto kPumpInterval = std::chrono::milliseconds(5);
} // namespace

TScanThread::TScanThread(Session& session, Work work) : session_(session), work_(std::move(work)) {}

TScanThread::~TScanThread() = default;

int TScanThread::Run() {
    std::thread worker([this] {
        // The worker's one boundary: what raises counts as an unreadable drive, and its text
        // goes to the log.
        int result = 0;
        try {
            result = work_ ? work_(*this) : 0;
        } catch (const std::exception& e) {
            LogLine(session_.Msg(msg::ErrorWithText, e.what()), LogKind::Error, false);
        } catch (...) {
            LogLine(session_.Msg(msg::ErrorWithText, session_.Msg(msg::UnknownException)), LogKind::Error,
                    false);
        }
        // The last status line stands, even if it came within the interval.
        FlushStatus();
        std::lock_guard lock(mutex_);
        ResultCode = result;
        finished_ = true;
        cv_.notify_all();
    });
    // Serve the worker's reports here, on the caller's thread, while it waits.
    std::exception_ptr failed;
    // What the window does here must not leave the worker waiting: a failure lets it go,
    // asks it to stop, and is this thread's once the worker has ended.
    const auto guarded = [&](const auto& action) {
        try {
            action();
        } catch (...) {
            if (!failed) failed = std::current_exception();
            session_.stopRequest = true;
        }
    };
    std::unique_lock lock(mutex_);
    const auto ready = [this] { return finished_ || pending_ != Pending::None; };
    for (;;) {
        if (session_.processMessages) {
            if (!cv_.wait_for(lock, kPumpInterval, ready)) {
                lock.unlock();
                guarded(session_.processMessages);
                lock.lock();
                continue;
            }
        } else {
            cv_.wait(lock, ready);
        }
        if (pending_ != Pending::None) {
            const Pending kind = pending_;
            const std::string text = text_;
            const LogKind logKind = kind_;
            const bool box = box_;
            const int percent = percent_;
            const std::function<void()>* call = call_;
            lock.unlock();
            guarded([&] {
                switch (kind) {
                case Pending::Log:
                    session_.Log(text, logKind, box);
                    break;
                case Pending::Status:
                    if (!session_.quiet) session_.View().LogStatus(text);
                    break;
                case Pending::Progress:
                    session_.View().SetProgress(percent);
                    break;
                case Pending::Call:
                    (*call)();
                    break;
                case Pending::None:
                    break;
                }
            });
            lock.lock();
            pending_ = Pending::None;
            cv_.notify_all();
            // A steady stream of reports must not starve the window either.
            if (session_.processMessages) {
                lock.unlock();
                guarded(session_.processMessages);
                lock.lock();
            }
            continue;
        }
        if (finished_) break;
    }
    lock.unlock();
    worker.join();
    if (failed) std::rethrow_exception(failed);
    return ResultCode;
}

void TScanThread::Hand(Pending kind) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return pending_ == Pending::None; });
    pending_ = kind;
    cv_.notify_all();
    cv_.wait(lock, [this] { return pending_ == Pending::None; });
}

void TScanThread::LogLine(const std::string& text, LogKind kind, bool box) {
    FlushStatus(); // a held-back status line goes first, so the log keeps its order
    {
        std::lock_guard lock(mutex_);
        text_ = text;
        kind_ = kind;
        box_ = box;
    }
    Hand(Pending::Log);
}

void TScanThread::LogStatus(const std::string& text) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastStatus_ < kStatusInterval) {
        pendingStatus_ = text;
        return;
    }
    lastStatus_ = now;
    pendingStatus_ = text;
    FlushStatus();
}

void TScanThread::FlushStatus() {
    if (!pendingStatus_) return;
    {
        std::lock_guard lock(mutex_);
        text_ = std::move(*pendingStatus_);
    }
    pendingStatus_.reset();
    Hand(Pending::Status);
}

void TScanThread::Synchronize(const std::function<void()>& action) {
    FlushStatus();
    {
        std::lock_guard lock(mutex_);
        call_ = &action;
    }
    Hand(Pending::Call);
}

void TScanThread::SetProgress(int percent) {
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    {
        std::lock_guard lock(mutex_);
        percent_ = percent;
    }
    Hand(Pending::Progress);
}

} // namespace dorvane
