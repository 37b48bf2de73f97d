#pragma once
// One analyser run on a worker thread. Its reports reach the view on the calling (main)
// thread while the worker waits, each log line with its kind; the stop request is the
// session's atomic flag. A progress or status report that would change nothing the user
// sees does not cross threads.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/Report.h"

namespace dorvane {

class Session;

class TScanThread final : public ScanView {
  public:
    // work runs on the worker and reports through the view it is given.
    using Work = std::function<int(ScanView& reporter)>;

    TScanThread(Session& session, Work work);
    ~TScanThread() override;
    TScanThread(const TScanThread&) = delete;
    TScanThread& operator=(const TScanThread&) = delete;

    // Starts the worker and serves its reports on this thread until it ends; returns
    // ResultCode. Work that throws gives 0, its text logged as an error.
    int Run();

    // Called on the worker: hand over and wait until the view took it.
    void LogLine(const std::string& text, LogKind kind, bool box) override;
    void LogStatus(const std::string& text) override;
    void SetProgress(int percent) override;
    // Called on the worker: runs action on the waiting thread, and returns when it is done.
    void Synchronize(const std::function<void()>& action);

    int ResultCode = 0;

  private:
    enum class Pending { None, Log, Status, Progress, Call };
    void Hand(Pending kind);
    void FlushStatus();

    Session& session_;
    Work work_;
    std::mutex mutex_;
    std::condition_variable cv_;
    Pending pending_ = Pending::None;
    std::string text_;
    LogKind kind_ = LogKind::Info;
    bool box_ = false;
    int percent_ = 0;
    const std::function<void()>* call_ = nullptr;
    bool finished_ = false;
    // Worker side only: what the view last showed, so repeats stay on the worker.
    int shownPercent_ = -1;
    std::chrono::steady_clock::time_point lastStatus_{};
    std::optional<std::string> pendingStatus_;
};

} // namespace dorvane
