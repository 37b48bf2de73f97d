// The scan driver: which analyser a drive gets, the log of a scan, stopping, failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "app/ScanDriver.h"
#include "app/Session.h"
#include "base/MessageIds.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

TEST(ChooseAnalyser, FirstRuleThatApplies) {
    struct Case {
        const char* what;
        bool sms, rs, ds;
        std::uint8_t fs;
        std::uint32_t driveType;
        AnalyserChoice want;
    };
    const Case cases[] = {
        {"SmartScan wins over everything", true, true, true, 3, 3, AnalyserChoice::SmartScan},
        {"RawScan needs a drive type", false, true, false, 3, 3, AnalyserChoice::RawScan},
        {"RawScan without a drive type falls through", false, true, false, 3, 0, AnalyserChoice::NtfsDefault},
        {"FAT32 with DeepScan", false, false, true, 2, 3, AnalyserChoice::Fat32DeepScan},
        {"FAT16 with DeepScan stays Default", false, false, true, 1, 3, AnalyserChoice::FatDefault},
        {"FAT32 without a drive type", false, false, true, 2, 0, AnalyserChoice::FatDefault},
        {"FAT default", false, false, false, 2, 2, AnalyserChoice::FatDefault},
        {"NTFS with DeepScan", false, false, true, 3, 3, AnalyserChoice::NtfsDeepScan},
        {"NTFS without a drive type, DeepScan on", false, false, true, 3, 0, AnalyserChoice::NtfsDefault},
        {"NTFS default", false, false, false, 3, 3, AnalyserChoice::NtfsDefault},
        {"unknown file system", false, false, false, 0, 3, AnalyserChoice::RawScan},
    };
    for (const auto& c : cases) {
        TProgramSettings s;
        s.smartScan = c.sms;
        s.rawScan = c.rs;
        s.deepScan = c.ds;
        DriveInfo d;
        d.FsType = c.fs;
        d.DriveType = c.driveType;
        EXPECT_EQ(ScanDriver::ChooseAnalyser(s, d), c.want) << c.what;
    }
}

// Two image drives, both checked, scanned by stand-in analysers.
class ScanDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        a = test::FixtureImage("demo.img", tmp.path());
        b = test::FixtureImage("fat12.img", tmp.path());
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        session.driveSources.Devices = false;
        session.driveSources.Images = {a, b};
        session.EnumerateDrives();
        ASSERT_EQ(session.drives.size(), 2u);
        for (auto& d : session.drives)
            d.Selected = 1;
        session.SetView(&view);
    }

    // An analyser that adds one record named after its drive.
    static int AddOne(ScanContext& ctx) {
        ctx.Status("working");
        FileInfo& f = ctx.AddFoundFile();
        f.Name = std::string("found-on-") + ctx.drive.Letter;
        ctx.catalogue.CommitFoundFile();
        return 1;
    }

    std::string Msg(int m, const std::string& arg = {}) { return session.Msg(m, arg); }

    test::TempDir tmp;
    std::string a, b; // the images of drives C and D
    Session session;
    test::RecordingView view;
    ScanWindow window;
};

TEST_F(ScanDriverTest, SecondDriveFailingStillCountsTheFirst) {
    int calls = 0;
    AnalyserSet set;
    set.FatDefault = [&](ScanContext& ctx) { return ++calls == 1 ? AddOne(ctx) : 0; };
    ScanDriver driver(session, window, set);
    driver.StartOrStopScan();

    EXPECT_EQ(session.catalogue.Count(), 1u);
    const std::vector<std::string> want = {
        Msg(msg::ScanDrive, "C:\\"), Msg(msg::EndScanDrive, "C:\\"), Msg(msg::ScanDrive, "D:\\"),
        Msg(msg::DriveIoError),      Msg(msg::BuildingList),         Msg(msg::ScanComplete, "1"),
    };
    EXPECT_EQ(view.Texts(), want);
    EXPECT_EQ(view.statuses, std::vector<std::string>{"working"});
    EXPECT_FALSE(driver.Scanning());
}

TEST_F(ScanDriverTest, AnalyserThatThrowsIsAnUnreadableDrive) {
    AnalyserSet set;
    set.FatDefault = [](ScanContext&) -> int { throw std::runtime_error("boom"); };
    ScanDriver driver(session, window, set);
    driver.StartOrStopScan();
    // The failure keeps its text, then the drive's line as for any unreadable drive.
    const std::vector<std::string> drive = {Msg(msg::ScanDrive, "C:\\"), "Error: boom",
                                            Msg(msg::DriveIoError)};
    EXPECT_TRUE(std::search(view.lines.begin(), view.lines.end(), drive.begin(), drive.end(),
                            [](const auto& line, const std::string& t) { return line.text == t; }) !=
                view.lines.end());
    EXPECT_TRUE(view.Has(Msg(msg::NoDrivesToScan)));
    EXPECT_EQ(view.lines.back().kind, LogKind::Error);
}

TEST_F(ScanDriverTest, StopDuringTheFirstDriveSkipsTheRest) {
    AnalyserSet set;
    int calls = 0;
    ScanDriver* driverPtr = nullptr;
    // Pressing the button again while the scan runs: on the main thread, inside a report.
    view.onStatus = [&](const std::string&) { driverPtr->StartOrStopScan(); };
    set.FatDefault = [&](ScanContext& ctx) {
        ++calls;
        ctx.Status("tick");
        for (int i = 0; i < 1000 && !ctx.Stopped(); ++i)
            std::this_thread::yield();
        return 1;
    };
    ScanDriver driver(session, window, set);
    driverPtr = &driver;
    driver.StartOrStopScan();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(view.Has(Msg(msg::ProcessInterrupted)));
    EXPECT_FALSE(view.Has(Msg(msg::ScanDrive, "D:\\")));
}

// A stop that comes before any drive is reached (the command line's Ctrl-C while the
// drives are listed) is an interruption, not a scan without drives.
TEST_F(ScanDriverTest, StopBeforeTheFirstDriveIsNoMissingDrive) {
    struct StoppingWindow final : ScanWindow {
        explicit StoppingWindow(std::atomic<bool>& s) : stop(s) {}
        void EnterBusy() override { stop = true; }
        std::atomic<bool>& stop;
    } stopping(session.stopRequest);
    int calls = 0;
    AnalyserSet set;
    set.FatDefault = [&](ScanContext& ctx) {
        ++calls;
        return AddOne(ctx);
    };
    ScanDriver driver(session, stopping, set);
    driver.StartOrStopScan();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(view.Has(Msg(msg::NoDrivesToScan)));
    EXPECT_TRUE(view.Has(Msg(msg::ScanComplete, "0")));
}

// The window reads the drive list again while the first drive is scanned, and the second
// drive's image is gone by then: its scan says so and reads nothing; the first is listed.
TEST_F(ScanDriverTest, ADriveThatLeavesDuringTheScanIsNotRead) {
    view.onStatus = [&](const std::string&) {
        std::filesystem::remove(b);
        session.EnumerateDrives();
    };
    AnalyserSet set;
    set.FatDefault = AddOne;
    ScanDriver driver(session, window, set);
    driver.StartOrStopScan();
    EXPECT_EQ(session.drives.size(), 1u);
    EXPECT_TRUE(session.catalogue.DriveGone(1));
    EXPECT_TRUE(view.Has(Msg(msg::DriveNoLongerThere, "D:\\ (" + b + ")")));
    EXPECT_TRUE(view.Has(Msg(msg::EndScanDrive, "C:\\")));
    EXPECT_EQ(session.catalogue.Count(), 1u);
    EXPECT_EQ(driver.FailedDrives(), 1);
}

TEST_F(ScanDriverTest, MissingAnalyserSaysSoAndScansNothing) {
    ScanDriver driver(session, window, AnalyserSet{});
    driver.StartOrStopScan();
    EXPECT_TRUE(view.Has(Msg(msg::ScanModeNotAvailable)));
    EXPECT_TRUE(view.Has(Msg(msg::NoDrivesToScan)));
}

TEST_F(ScanDriverTest, RefreshKeepsChecksElseChecksRemovableOrC) {
    ScanDriver driver(session, window, AnalyserSet{});
    session.drives[0].Selected = 0;
    driver.RefreshDrives();
    EXPECT_EQ(session.drives[0].Selected, 0);
    EXPECT_EQ(session.drives[1].Selected, 1);

    // Nothing checked and no removable drive: drive C.
    for (auto& d : session.drives)
        d.Selected = 0;
    driver.RefreshDrives();
    EXPECT_EQ(session.drives[0].Caption, "C:\\");
    EXPECT_EQ(session.drives[0].Selected, 1);
    EXPECT_EQ(session.drives[1].Selected, 0);
}

TEST(AdviceText, FromTheScanSettings) {
    Session s;
    ScanWindow w;
    ScanDriver driver(s, w, AnalyserSet{});
    auto advice = [&](bool ds, bool sms, int tune) {
        s.settings.deepScan = ds;
        s.settings.smartScan = sms;
        s.settings.deepScanTune = tune;
        return driver.AdviceText();
    };
    const std::string head = s.Msg(msg::BalloonNotFound) + "\n";
    EXPECT_EQ(advice(false, false, 7),
              head + s.Msg(msg::BalloonUseSmartOrDeep) + "\n" + s.Msg(msg::BalloonCheckFilter));
    EXPECT_EQ(advice(false, true, 7), head + s.Msg(msg::BalloonEnableDeepScan));
    EXPECT_EQ(advice(true, false, 3),
              head + s.Msg(msg::BalloonTuneDeepScan) + "\n" + s.Msg(msg::BalloonTrySmartScan));
    EXPECT_EQ(advice(true, false, 0), head + s.Msg(msg::BalloonEnableSmartScan));
}

// A window waiting for the scan thread keeps turning its event loop; the reports still
// arrive in order on the waiting thread.
TEST(ScanThread, WaitingThreadPumpsItsEvents) {
    Session session;
    test::RecordingView view;
    session.SetView(&view);
    const auto waiting = std::this_thread::get_id();
    int turns = 0;
    bool pumpedOnWaiter = true;
    session.processMessages = [&] {
        ++turns;
        pumpedOnWaiter = pumpedOnWaiter && std::this_thread::get_id() == waiting;
    };
    TScanThread thread(session, [](ScanView& reporter) {
        reporter.LogLine("first", LogKind::Info, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        reporter.LogLine("second", LogKind::Info, false);
        return 1;
    });
    EXPECT_EQ(thread.Run(), 1);
    EXPECT_GE(turns, 3);
    EXPECT_TRUE(pumpedOnWaiter);
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(view.lines[1].text, "second");
}

// What the worker hands to the window runs on the waiting thread while the worker waits.
TEST(ScanThread, SynchronizeRunsOnTheWaitingThread) {
    Session session;
    test::RecordingView view;
    session.SetView(&view);
    const auto waiting = std::this_thread::get_id();
    std::thread::id ranOn;
    int value = 0;
    TScanThread thread(session, [&](ScanView& reporter) {
        static_cast<TScanThread&>(reporter).Synchronize([&] {
            ranOn = std::this_thread::get_id();
            value = 1;
        });
        return value + 1; // what the action did is seen by the worker
    });
    EXPECT_EQ(thread.Run(), 2);
    EXPECT_EQ(ranOn, waiting);
}

} // namespace
} // namespace dorvane
