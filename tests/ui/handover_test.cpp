// The program's life with results on screen: a second start hands its folders and images
// to the running window and never takes it over, Yes to quitting during work quits, and
// recovery into a new folder asks once.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "WindowRig.h"
#include "app/RegFile.h"
#include "app/Session.h"
#include "ui/DialogHooks.h"
#include "ui/FileListView.h"
#include "ui/QueueKey.h"
#include "ui/ScanSummary.h"
#include "ui/SingleInstance.h"
#include "ui/Ttool.h"
#include "ui/Wizard.h"
#include "ui_tests.h"

namespace dorvane::ui::test {

namespace {

namespace fs = std::filesystem;

// The running program: a window with its dialogs and its socket, results of a scan shown.
struct Running {
    explicit Running(const std::vector<std::string>& fixtures = {"demo.img"})
        : rig(false, fixtures), dialogs(*rig.window, rig.session), instance(name) {
        QObject::connect(&instance, &SingleInstance::HandedOver, rig.window.get(), &Ttool::TakeHandOver);
        instance.Listen();
        rig.window->StartScan();
        // The scan summary is modal: what is handed over waits for it to close.
        if (dialogs.ScanSummary()) dialogs.ScanSummary()->close();
    }
    // What "dorvane -f folder -i image" does when a program already runs.
    bool SecondStart(const std::vector<std::pair<int, std::string>>& folders, const QStringList& images) {
        WriteQueuedFolders(rig.window->Store().File(), 4242, folders);
        return SingleInstance(name).HandToRunning(images, 200);
    }
    // Once the wizard a hand-over offers is up (it runs its own loop), looks at it and
    // closes it with Esc; true when that happened.
    bool WhenWizard(const std::function<void(TfmWizard&)>& look) {
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TfmWizard* z = dialogs.Wizard();
            if (seen || !z || !z->isVisible()) return;
            seen = true;
            if (look) look(*z);
            if (dialogs.Wizard()) QTest::keyClick(z, Qt::Key_Escape);
        });
        poll.start(50);
        return QTest::qWaitFor([&] { return seen && !dialogs.Wizard(); }, 8000);
    }

    const QString name = QStringLiteral("dorvane-handover-%1").arg(QCoreApplication::applicationPid());
    Rig rig;
    DialogHooks dialogs;
    SingleInstance instance;
};

class HandOverTest final : public QObject {
    Q_OBJECT
  private slots:
    // A second start with a folder offers a scan of it; Esc or Cancel keeps the program,
    // its results and its own queued folders as they were.
    void folderOfferedNeverTakesOver() {
        Running p;
        Ttool& w = *p.rig.window;
        const std::size_t found = p.rig.session.catalogue.Count();
        QVERIFY(found >= 3);
        for (const bool byButton : {false, true}) {
            QVERIFY(p.SecondStart({{2, "C:\\Photos"}}, {}));
            QVERIFY(p.WhenWizard([&](TfmWizard& z) {
                // Cancel by its button, pressed with the keyboard; else Esc.
                if (byButton)
                    QTest::keyClick(z.findChild<QWidget*>(QStringLiteral("tbCancel")), Qt::Key_Space);
            }));
            QVERIFY(w.isVisible());
            QCOMPARE(p.rig.session.catalogue.Count(), found);
            QCOMPARE(static_cast<std::size_t>(w.Model()->rowCount()), found);
            QVERIFY(p.rig.session.queuedFolders.empty());
            QVERIFY(TakeQueuedFolders(w.Store().File()).empty());
        }
    }

    // A second start with an image only: the running window adds and checks it, keeps its
    // results and asks nothing.
    void imageAddedAndChecked() {
        Running p;
        Ttool& w = *p.rig.window;
        const std::size_t found = p.rig.session.catalogue.Count();
        const fs::path second = p.rig.dir.path() / "second.img";
        fs::copy_file(p.rig.image, second);
        QVERIFY(p.SecondStart({}, {QString::fromStdString(second.string())}));
        QTRY_VERIFY(p.rig.LogHas(QString::fromStdString(second.string())));
        bool checked = false;
        for (const DriveInfo& d : p.rig.session.drives) {
            if (d.DeviceName == second.string()) checked = d.Selected == 1;
            if (d.DeviceName == p.rig.image) QCOMPARE(int{d.Selected}, 0);
        }
        QVERIFY(checked);
        QCOMPARE(p.rig.session.catalogue.Count(), found);
        QVERIFY(!p.dialogs.Wizard());
        QVERIFY(p.rig.asker.questions.isEmpty());
        QVERIFY(w.isVisible());
    }

    // A folder named by its Linux path inside a mounted volume: the drive mounted there is
    // the one checked, the log names the path and the image, and the scan finds the files
    // of that folder only.
    void linuxPathFolder() {
        Running p({"demo.img", "fat12.img"});
        Ttool& w = *p.rig.window;
        // What the drive list reads from /proc/self/mountinfo for two mounted images.
        for (DriveInfo& d : p.rig.session.drives) {
            d.MountPoint = d.DeviceName == p.rig.images[0] ? "/media/ann/CARD" : "/media/ann/CARD2";
            d.Selected = 0;
        }
        QVERIFY(p.SecondStart({{2, "/media/ann/CARD/Photos"}}, {}));
        int rightDrives = 0;
        QVERIFY(p.WhenWizard([&](TfmWizard&) {
            for (const DriveInfo& d : p.rig.session.drives)
                rightDrives += (d.Selected == 1) == (d.DeviceName == p.rig.images[0]) ? 1 : 0;
        }));
        QCOMPARE(rightDrives, 2);
        QVERIFY(p.rig.LogHas(QString::fromStdString(
            "Folder to scan: C:\\Photos\\ = /media/ann/CARD/Photos (" + p.rig.images[0] + ")")));

        p.rig.session.queuedFolders = w.MapFolders({"/media/ann/CARD/Photos/"});
        QCOMPARE(p.rig.session.queuedFolders, std::vector<std::string>{"C:\\Photos\\"});
        w.StartScan();
        QVERIFY(w.Model()->rowCount() > 0);
        for (int r = 0; r < w.Model()->rowCount(); ++r)
            QCOMPARE(w.Model()->index(r, 1).data().toString(), QStringLiteral("C:\\Photos\\"));
        // A path no drive holds is left out, and the user is told.
        QVERIFY(w.MapFolders({"/srv/elsewhere"}).empty());
        QVERIFY(p.rig.asker.messages.last().contains(QStringLiteral("/srv/elsewhere")));
    }

    // A hand-over during a scan waits for the scan; it is offered afterwards.
    void handOverWaitsForScan() {
        Running p;
        Ttool& w = *p.rig.window;
        auto pump = p.rig.session.processMessages;
        bool handed = false;
        p.rig.session.processMessages = [&] {
            if (!handed) {
                handed = true;
                w.TakeHandOver({});
                QVERIFY(!p.dialogs.Wizard());
            }
            pump();
        };
        WriteQueuedFolders(w.Store().File(), 4243, {{2, "C:\\Docs"}});
        w.StartScan();
        p.rig.session.processMessages = pump;
        QVERIFY(handed);
        if (p.dialogs.ScanSummary()) p.dialogs.ScanSummary()->close();
        QVERIFY(p.WhenWizard({}));
        QVERIFY(w.isVisible());
    }

    // Yes to "This will cancel..." closes the program without the exit reminder, for a
    // scan and for a recovery.
    void quitMeansQuit() {
        for (const bool recovery : {false, true}) {
            Rig rig;
            Ttool& w = *rig.window;
            int reminders = 0;
            w.exitReminder = [&] {
                ++reminders;
                return ExitAnswer::KeepOpen;
            };
            if (recovery) {
                w.StartScan();
                rig.session.catalogue.SelectAll(true);
                const fs::path out = rig.dir.path() / "out";
                fs::create_directories(out);
                w.TargetBox()->setText(QString::fromStdString(out.string()));
            }
            auto pump = rig.session.processMessages;
            bool asked = false;
            rig.session.processMessages = [&] {
                if (!asked) {
                    asked = true;
                    w.close();
                    w.close(); // asked once only
                }
                pump();
            };
            if (recovery)
                w.StartRecovery();
            else
                w.StartScan();
            QVERIFY(asked);
            const QString question = recovery ? QStringLiteral("This will cancel the recovery")
                                              : QStringLiteral("This will cancel the file scan");
            QCOMPARE(rig.asker.questions.filter(question).size(), 1);
            QCOMPARE(reminders, 0);
            QVERIFY(!w.isVisible());
            QVERIFY(w.Closing());
        }
        // Idle, the reminder still comes first.
        Rig rig;
        int reminders = 0;
        rig.window->exitReminder = [&] {
            ++reminders;
            return ExitAnswer::KeepOpen;
        };
        rig.window->close();
        QCOMPARE(reminders, 1);
        QVERIFY(rig.window->isVisible());
    }

    // A folder that does not exist is offered for creation once per Recover File, though
    // the question's box takes the focus from the target box.
    void newTargetFolderAskedOnce() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        rig.session.catalogue.SelectAll(true);
        const fs::path out = rig.dir.path() / "new" / "folder";
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.TargetBox()->setFocus();
        w.TargetBox()->selectAll();
        QTest::keyClicks(w.TargetBox(), QString::fromStdString(out.string()));
        rig.asker.onAsk = [&] { w.List()->setFocus(); };
        w.StartRecovery();
        QCOMPARE(rig.asker.questions.filter(QStringLiteral("does not exist")).size(), 1);
        QVERIFY(fs::is_directory(out));
        QVERIFY(!fs::is_empty(out));
        QCOMPARE(rig.session.settings.targetFolder, out.string());
    }
};

} // namespace

QObject* MakeHandOverTest() {
    return new HandOverTest;
}

} // namespace dorvane::ui::test

#include "handover_test.moc"
