#pragma once
// One analyser run on a worker thread. Its reports reach the view on the calling
// (main) thread while the worker waits; the stop request is the session's atomic flag.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace dorvane {

class Session;
class TScanThread;

// An analyser entry point: returns below 1 when the drive could not be read. thread is
// null when the analyser runs on the calling thread.
using Analyser = std::function<int(Session&, TScanThread*)>;

class TScanThread {
  public:
    TScanThread(Session& session, Analyser analyser);
    ~TScanThread();
    TScanThread(const TScanThread&) = delete;
    TScanThread& operator=(const TScanThread&) = delete;

    // Starts the worker and serves its reports on this thread until it ends; returns
    // ResultCode. An analyser that throws gives 0.
    int Run();

    // Called by the analyser on the worker: hand over and wait until the view took it.
    void ReportLog(const std::string& text);
    void ReportStatus(const std::string& text);
    void ReportProgress(int percent);

    Analyser AnalyserFn;
    int ResultCode = 0;
    std::string Text;
    int Percent = 0;

  private:
    enum class Pending { None, Log, Status, Progress };
    void Hand(Pending kind);

    Session& session_;
    std::mutex mutex_;
    std::condition_variable cv_;
    Pending pending_ = Pending::None;
    bool finished_ = false;
};

// For analysers: through the thread when there is one, else straight to the view.
void ReportLog(Session& session, TScanThread* thread, const std::string& text);
void ReportStatus(Session& session, TScanThread* thread, const std::string& text);
void ReportProgress(Session& session, TScanThread* thread, int percent);

} // namespace dorvane
