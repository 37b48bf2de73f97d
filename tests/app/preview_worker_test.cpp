// The preview thread: one job at a time, the newest supersedes, Cancel waits.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/PreviewWorker.h"

namespace dorvane {
namespace {

TEST(PreviewWorker, TheNewestJobSupersedesAndCancelWaits) {
    std::mutex m;
    std::vector<std::string> ran;
    std::atomic<bool> firstStarted{false}, bothSubmitted{false};
    const auto record = [&](const std::string& what) {
        std::lock_guard lock(m);
        ran.push_back(what);
    };
    PreviewWorker worker;
    // The first job runs until it is asked to stop.
    worker.Submit([&](const std::atomic<bool>& stop) {
        firstStarted = true;
        while (!stop || !bothSubmitted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        record("first stopped");
    });
    while (!firstStarted)
        std::this_thread::yield();
    // Two more while it runs: the second never starts, the third does.
    worker.Submit([&](const std::atomic<bool>&) { record("second"); });
    worker.Submit([&](const std::atomic<bool>& stop) { record(stop ? "third stopped" : "third"); });
    bothSubmitted = true;
    worker.Cancel(); // may drop the third if it has not started yet
    EXPECT_FALSE(worker.Busy());
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.front(), "first stopped");
    for (const auto& r : ran)
        EXPECT_NE(r, "second");

    // After a cancel the worker takes jobs again.
    std::atomic<bool> done{false};
    worker.Submit([&](const std::atomic<bool>&) { done = true; });
    while (worker.Busy())
        std::this_thread::yield();
    EXPECT_TRUE(done);
}

TEST(PreviewWorker, AJobThatRaisesKeepsItsText) {
    std::string heard;
    std::atomic<bool> told{false};
    PreviewWorker worker([&](const std::string& what) {
        heard = what;
        told = true;
    });
    worker.Submit([](const std::atomic<bool>&) { throw std::runtime_error("decoder gave up"); });
    while (!told)
        std::this_thread::yield();
    worker.Cancel();
    EXPECT_EQ(heard, "decoder gave up");
}

} // namespace
} // namespace dorvane
