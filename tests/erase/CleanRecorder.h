#pragma once
// Test helpers for secure erase: a report that keeps every event (and can cancel the run
// at a chosen one), a copy of a fixture to erase, and the run itself.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "erase/TCleanThread.h"

namespace dorvane::test {

class CleanRecorder final : public CleanReport {
  public:
    void Post(const CleanEvent& e) override {
        const std::lock_guard lock(mutex_);
        events.push_back(e);
        if (cancelWhen && running && cancelWhen(e)) *running = false;
    }
    std::vector<CleanEvent> Of(CleanCode code) const {
        std::vector<CleanEvent> out;
        for (const auto& e : events)
            if (e.code == code) out.push_back(e);
        return out;
    }
    std::string Errors() const {
        std::string s;
        for (const auto& e : Of(CleanCode::Error))
            s += e.text + "\n";
        return s;
    }

    std::vector<CleanEvent> events;
    // Clears *running when it answers true for an event.
    std::function<bool(const CleanEvent&)> cancelWhen;
    std::atomic<bool>* running = nullptr;

  private:
    std::mutex mutex_;
};

// One run on this thread over the whole of image (or [offset, offset + length)), with an
// environment where nothing is mounted.
inline CleanOutcome RunClean(const std::string& image, std::uint8_t fsType, bool eraseAll,
                             CleanRecorder& report, std::int64_t offset = 0, std::int64_t length = 0) {
    static const Texts texts;
    CleanTarget t;
    t.Device = image;
    t.Offset = offset;
    t.Length = length;
    t.FsType = fsType;
    if (t.Length == 0) {
        std::FILE* f = std::fopen(image.c_str(), "rb");
        if (f) {
            std::fseek(f, 0, SEEK_END);
            t.Length = std::ftell(f) - offset;
            std::fclose(f);
        }
    }
    std::atomic<bool> running{true};
    report.running = &running;
    const CleanOutcome outcome =
        TCleanThread::Execute({t, eraseAll}, report, running, texts, CleanEnvironment{});
    report.running = nullptr;
    return outcome;
}

} // namespace dorvane::test
