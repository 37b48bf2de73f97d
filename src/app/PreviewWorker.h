#pragma once
// The thread previews read found files on, so the window never waits for a disk. One job
// runs at a time; a newer one supersedes: a job that has not started is dropped, and the
// running one is asked to stop, then the newest runs.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace dorvane {

class PreviewWorker {
  public:
    // stop is set when a newer job or Cancel() supersedes this one.
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    // The worker's boundary: a job that raises is over, and failed hears its text (empty
    // when it has none), on the worker.
    explicit PreviewWorker(std::function<void(const std::string& what)> failed = {})
        : failed_(std::move(failed)) {}
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    void Submit(Job job);
    // Stops the running job, drops the waiting one and returns once the worker is idle:
    // before a scan empties the catalogue or a recovery reads the same drives.
    void Cancel();
    // A job runs or waits.
    bool Busy() const;

  private:
    void Loop();

    std::function<void(const std::string&)> failed_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    Job waiting_;
    bool running_ = false;
    bool quit_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace dorvane
