// The window's update check and problem reports against a local server: when a check
// runs and what it saves, and that a report goes out only with the user's consent.

#include <QTest>
#include <filesystem>
#include <fstream>

#include "TestAsker.h"
#include "app/Session.h"
#include "base/MessageIds.h"
#include "net/TestServer.h"
#include "support/TempDir.h"
#include "ui/ProblemReports.h"
#include "ui/StatusPanel.h"
#include "ui/Ttool.h"
#include "ui/UpdateHooks.h"
#include "ui_tests.h"

namespace dorvane::ui::test {

namespace {

namespace fs = std::filesystem;
using dorvane::net::test::TestServer;
using dorvane::test::TempDir;

// A window without drives, its settings in a folder of its own.
struct Rig {
    // Device drives are off, and the settings file and documents folder live in the temporary
    // folder, so the test touches no real settings.
    Rig() {
        session.driveSources.Devices = false;
        TtoolOptions o;
        o.store = SettingsStore(dir.path() / "Dorvane.reg", (dir.path() / "docs").string());
        window = std::make_unique<Ttool>(session, o);
        window->SetAsker(&asker);
    }
    // Sets the check period and the day of the last check, and points the checker at the local
    // server's /check. The hooks it returns record each yes/no question and answer no.
    std::unique_ptr<UpdateHooks> Updates(int period, long lastDay) {
        session.settings.updateCheckPeriod = period;
        session.settings.lastUpdateCheckDay = static_cast<std::int32_t>(lastDay);
        auto setup = std::make_unique<net::UpdateCheckSetup>();
        setup->checkAddress = server.Url("/check");
        setup->currentVersion = "5.1.0.12";
        setup->dataFolder = dir.path() / "data";
        auto hooks = std::make_unique<UpdateHooks>(*window, session, std::move(setup));
        // Each question text is kept in questions for the test to count.
        hooks->askYesNo = [this](const QString& text, const QString&) {
            questions << text;
            return false;
        };
        return hooks;
    }
    // True when any line of the status log contains part.
    bool LogHas(const QString& part) const {
        for (int i = 0; i < window->Status()->LineCount(); ++i)
            if (window->Status()->Line(i).contains(part)) return true;
        return false;
    }

    TempDir dir;
    TestServer server;
    Session session;
    TestAsker asker;
    QStringList questions;
    // Declared last, the window is destroyed first, before the session, server and folder it was
    // built on.
    std::unique_ptr<Ttool> window;
};

class UpdatesTest final : public QObject {
    Q_OBJECT
  private slots:
    void checkRunsAtFirstShowingWhenDue() {
        // Same period, two start days: 6 days back must start no request, while 7 days back must
        // start one.
        for (const int daysAgo : {6, 7}) {
            Rig rig;
            rig.server.On(
                "/check",
                TestServer::Reply("200 OK", "X-Version: 9.0\r\nLocation: http://127.0.0.1:1/d.deb\r\n", ""));
            // Today() gives the same day numbering that lastUpdateCheckDay is compared against, so
            // today − 7 is a week ago.
            const long today = UpdateHooks::Today();
            auto updates = rig.Updates(1, today - daysAgo);
            rig.window->show();
            if (daysAgo == 6) {
                // 200 ms without a request shows the check was not due.
                QTest::qWait(200);
                QVERIFY(rig.server.Requests().empty());
                continue;
            }
            QTRY_COMPARE(rig.questions.size(), 1);
            QCOMPARE(rig.server.Requests().size(), std::size_t{1});
            // The check is a HEAD request whose query carries empty pr and wizard values.
            QVERIFY(rig.server.Requests()[0].rfind("HEAD /check?pr=&wizard= HTTP/1.0", 0) == 0);
            // The day of the check is saved, and only it.
            TProgramSettings stored;
            (void)rig.window->Store().LoadSettings(stored);
            // Read back from the store rather than the session, this shows the day was written to
            // the file.
            QCOMPARE(stored.lastUpdateCheckDay, static_cast<std::int32_t>(today));
            // A second showing starts nothing more.
            rig.window->hide();
            rig.window->show();
            // After the hide/show pair, waiting 100 ms still finds only one request at the server.
            QTest::qWait(100);
            QCOMPARE(rig.server.Requests().size(), std::size_t{1});
        }
    }

    void failedCheckIsSavedAndSilent() {
        Rig rig;
        // The handler drops the connection without a reply, so the check fails.
        rig.server.On("/check", [](QTcpSocket* peer, const std::string&) { peer->disconnectFromHost(); });
        // A last check on day 0 makes the check due at once.
        auto updates = rig.Updates(3, 0);
        updates->CheckIfDue();
        // Busy turns false once the failed check is over; only then are the question list and the
        // saved day checked.
        QTRY_VERIFY(!updates->Check().Checker().Busy());
        QVERIFY(rig.questions.isEmpty());
        QCOMPARE(rig.session.settings.lastUpdateCheckDay, static_cast<std::int32_t>(UpdateHooks::Today()));
    }

    void reportsGoOutOnlyWithConsent() {
        Rig rig;
        rig.server.On("/bug", TestServer::Reply("200 OK", "", "thanks"));
        const fs::path folder = rig.dir.path() / "crash";
        fs::create_directories(folder);
        // The third argument is the address reports are posted to.
        ProblemReports reports(rig.session, rig.window.get(), rig.server.Url("/bug"));
        bool preset = true;
        bool agree = false;
        bool offeredWell = true;
        // ask gets the report text and two flags: whether sending is ticked in advance, and
        // whether the report can be sent at all. Its return value is the user's answer.
        reports.ask = [&](const QString&, const QString& report, bool sendPreset, bool canSend) {
            preset = sendPreset;
            // offeredWell stays true only while every call could send and showed the crash text.
            offeredWell = offeredWell && canSend && report.contains(QStringLiteral("signal: 11 SIGSEGV"));
            return agree;
        };
        auto leave = [&](const char* name) {
            // Each crash file holds the line the report must show and send.
            std::ofstream(folder / name) << "Dorvane problem report\nsignal: 11 SIGSEGV\n";
        };

        // "Send bug reports" off and the user says no: nothing leaves, and it is not shown again.
        rig.session.settings.sendBugReports = false;
        leave("a.crash");
        reports.ShowUnseen(folder);
        // With sendBugReports off, the choice is offered unticked.
        QVERIFY(!preset);
        QTest::qWait(100);
        QVERIFY(rig.server.Requests().empty());
        // A shown report leaves a .seen file beside it, and the second ShowUnseen sends nothing.
        QVERIFY(fs::exists(folder / "a.seen"));
        reports.ShowUnseen(folder);
        QVERIFY(rig.server.Requests().empty());

        // The user agrees: the report is posted as text.
        rig.session.settings.sendBugReports = true;
        agree = true;
        leave("b.crash");
        reports.ShowUnseen(folder);
        // With sendBugReports on, the choice is ticked in advance.
        QVERIFY(preset);
        QTRY_COMPARE(rig.server.Requests().size(), std::size_t{1});
        const std::string& request = rig.server.Requests()[0];
        // The report is posted with HTTP/1.0 to /bug as plain text holding the crash lines.
        QVERIFY(request.rfind("POST /bug HTTP/1.0\r\n", 0) == 0);
        QVERIFY(request.find("Content-Type: text/plain") != std::string::npos);
        QVERIFY(request.find("signal: 11 SIGSEGV") != std::string::npos);
        QVERIFY(offeredWell);
        // The status log gets the CrashReportSent message once the server has answered.
        QTRY_VERIFY(rig.LogHas(QString::fromStdString(rig.session.Msg(msg::CrashReportSent))));

        // Without a report address there is nothing to send to.
        ProblemReports nowhere(rig.session, rig.window.get(), "");
        bool offered = true;
        nowhere.ask = [&](const QString&, const QString&, bool, bool canSend) {
            offered = canSend;
            return true;
        };
        leave("c.crash");
        nowhere.ShowUnseen(folder);
        // With an empty address, canSend is false even though ask would agree.
        QVERIFY(!offered);
    }

    void dialogPresetsTheChoice() {
        // The last two arguments are the preset and whether sending is possible. The send box is
        // ticked only when both are true.
        TfmProblemReport on(nullptr, QStringLiteral("c"), QStringLiteral("m"), QStringLiteral("r"),
                            QStringLiteral("send"), true, true);
        QVERIFY(on.SendChecked());
        TfmProblemReport off(nullptr, QStringLiteral("c"), QStringLiteral("m"), QStringLiteral("r"),
                             QStringLiteral("send"), false, true);
        QVERIFY(!off.SendChecked());
        TfmProblemReport none(nullptr, QStringLiteral("c"), QStringLiteral("m"), QStringLiteral("r"),
                              QStringLiteral("send"), true, false);
        QVERIFY(!none.SendChecked());
    }
};

} // namespace

QObject* MakeUpdatesTest() {
    return new UpdatesTest;
}

} // namespace dorvane::ui::test

#include "updates_test.moc"
