/*
 * Runs preview jobs one at a time on a thread that the first Submit starts. Submit and Cancel
 * change the shared waiting_, running_ and stop_ under mutex_. Loop takes the waiting job and runs
 * it with the mutex released. It then clears running_ and notifies cv_, which Cancel waits on.
 */
#include "app/PreviewWorker.h"

#include <exception>
#include <utility>

namespace dorvane {

PreviewWorker::~PreviewWorker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        waiting_ = nullptr;
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PreviewWorker::Submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        waiting_ = std::move(job);
        if (running_) stop_ = true;
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    }
    cv_.notify_all();
}

void PreviewWorker::Cancel() {
    std::unique_lock lock(mutex_);
    waiting_ = nullptr;
    if (running_) stop_ = true;
    cv_.wait(lock, [this] { return !running_; });
}

bool PreviewWorker::Busy() const {
    std::lock_guard lock(mutex_);
    return running_ || waiting_;
}

void PreviewWorker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return quit_ || waiting_; });
        if (quit_) return;
        Job job = std::move(waiting_);
        waiting_ = nullptr;
        running_ = true;
        // Cleared before each run, so a stop raised for the superseded job does not end the new
        // one at once.
        stop_ = false;
        lock.unlock();
        try {
            job(stop_);
        } catch (const std::exception& e) {
            if (failed_) failed_(e.what());
        } catch (...) {
            if (failed_) failed_({});
        }
        job = nullptr; // what it holds goes on this thread, before the window hears it is done
        lock.lock();
        running_ = false;
        cv_.notify_all();
    }
}

} // namespace dorvane
