// Start-up: the switches, the folder queue between two starts, the single-instance
// hand-over, the web addresses and the device watcher.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "app/RegFile.h"
#include "support/TempDir.h"
#include "ui/CommandLine.h"
#include "ui/DeviceWatcher.h"
#include "ui/QueueKey.h"
#include "ui/SingleInstance.h"
#include "ui/WebAddresses.h"
#include "ui_tests.h"

namespace dorvane::ui::test {

namespace {

// The parser is given plain string lists, plus an optional callback that says whether a path
// exists.
class StartupTest final : public QObject {
    Q_OBJECT
  private slots:
    void switches() {
        // Switches mix the "/" and "-" forms, as in "/n" and "/Admin". "/RS" takes the next
        // argument as the translation file, and "-i" takes the next as an image.
        const auto o =
            ParseCommandLine({"/n", "/Admin", "-f", "D:\\Photos", "/RS", "de.res", "-i", "disk.img", "-f"});
        QVERIFY(o.noSplash);
        QVERIFY(o.admin);
        QCOMPARE(o.translationFile, std::string("de.res"));
        QCOMPARE(o.images, std::vector<std::string>{"disk.img"});
        // The last "-f" has no folder and queues nothing.
        QCOMPARE(o.folders.size(), std::size_t{1});
        // The folder comes back as a pair: a number (3 here) and the path as typed.
        QCOMPARE(o.folders[0].first, 3);
        QCOMPARE(o.folders[0].second, std::string("D:\\Photos"));
    }

    void ignoredFolders() {
        // An empty folder, a name starting "::{" and "-F x" each queue nothing, and none of these
        // arguments sets a flag.
        const auto o = ParseCommandLine({"-f", "", "-f", "::{20D04FE0}", "-F", "x"});
        QVERIFY(o.folders.empty());
        QVERIFY(!o.admin && !o.noSplash);
        // A queued folder gets backslashes in place of slashes, plus one trailing backslash.
        QCOMPARE(QueuedFolderText("D:/Photos"), std::string("D:\\Photos\\"));
    }

    // A file manager hands over paths: they are images, never switches, even when they
    // begin with "/" and a switch letter.
    void pathsAreImages() {
        // Only "/Nas.img" exists for this callback, yet "/Apps/x.img" is still taken as an image.
        const auto exists = [](const std::string& p) { return p == "/Nas.img"; };
        const auto o = ParseCommandLine(
            {"/Apps/x.img", "/Nas.img", "disk.E01", "/Admin", "--help", "--version"}, exists);
        QCOMPARE(o.images, (std::vector<std::string>{"/Apps/x.img", "/Nas.img", "disk.E01"}));
        QVERIFY(o.admin);
        QVERIFY(!o.noSplash);
        // Both double-dash switches are recognised alongside the images.
        QVERIFY(o.help && o.version);
        // The translation file may also be joined to "/RS" in one argument.
        QVERIFY(ParseCommandLine({"/RSde.res"}).translationFile == "de.res");
    }

    // The menu entry's Exec line, with a file manager's path for %F, gives an image.
    void menuEntryOpensImages() {
        // The desktop file is found relative to the DORVANE_FIXTURES path.
        QFile entry(QStringLiteral(DORVANE_FIXTURES "/../../packaging/io.github.velloran.Dorvane.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QStringList exec;
        // The last Exec= line wins, since each match replaces exec.
        for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Exec="))) exec = line.mid(5).split(QLatin1Char(' '));
        // Split on spaces, the entry must be the program name followed by %F alone.
        QCOMPARE(exec, (QStringList{QStringLiteral("dorvane"), QStringLiteral("%F")}));
        // A path containing a space arrives as one argument and must stay one image.
        const auto o =
            ParseCommandLine({"/Apps/Images/usb stick.img"}, [](const std::string&) { return true; });
        QCOMPARE(o.images, std::vector<std::string>{"/Apps/Images/usb stick.img"});
        QVERIFY(!o.admin);
    }

    void queueRoundTrip() {
        dorvane::test::TempDir dir;
        const RegFile store(dir.path() / "Dorvane.reg");
        // The first argument differs between the two writes. The entries of both end up under the
        // key together, three in all.
        WriteQueuedFolders(store, 1234, {{2, "D:\\Photos"}, {4, "E:\\Docs\\"}});
        WriteQueuedFolders(store, 99, {{1, "F:\\"}});
        const auto taken = TakeQueuedFolders(store);
        QCOMPARE(taken.size(), std::size_t{3});
        // The taken text is in QueuedFolderText form, with the trailing backslash added.
        QVERIFY(std::find(taken.begin(), taken.end(), "D:\\Photos\\") != taken.end());
        // The key is empty afterwards.
        QVERIFY(TakeQueuedFolders(store).empty());
    }

    void secondStartHandsOver() {
        // The process id in the name keeps test runs that happen at the same time away from each
        // other's listener.
        const QString name = QStringLiteral("dorvane-test-%1").arg(QCoreApplication::applicationPid());
        SingleInstance running(name);
        // Before Listen, no instance takes the hand-over, so this gives false.
        QVERIFY(!running.HandToRunning(200)); // nobody listens yet
        QVERIFY(running.Listen());
        QSignalSpy spy(&running, &SingleInstance::QueueAdded);
        SingleInstance second(name);
        // Once the first instance listens, a second one with the same name hands over and
        // QueueAdded fires on the first. QTRY lets the event loop deliver it.
        QVERIFY(second.HandToRunning(200));
        QTRY_COMPARE(spy.count(), 1);
    }

    void addresses() {
        dorvane::test::TempDir dir;
        const RegFile store(dir.path() / "Dorvane.reg");
        WebAddresses a = LoadWebAddresses(store);
        // Without a stored value, a built-in update address is used.
        QVERIFY(!a.update.empty());
        store.Update([](RegDocument& doc) {
            doc.CreateKey("HKEY_CURRENT_USER\\SOFTWARE\\Velloran\\Dorvane")
                .Set("updateurl", RegValue::String("https://example.org/get?from=app"));
        });
        a = LoadWebAddresses(store);
        // The stored address already has a query, so the parameters are joined with "&", and the
        // space in "7 x" is sent as %20.
        QCOMPARE(UpdateAddress(a, "0.1.0", "7 x", 46000),
                 std::string("https://example.org/get?from=app&ver=0.1.0&aff=7%20x&i=46000"));
        // The help address gets a fresh "?" query, and true adds wizard=1.
        QCOMPARE(HelpAddress(a, "0.1.0", true), a.help + "?ver=0.1.0&wizard=1");
    }

    void devicesComeAndGo() {
        dorvane::test::TempDir dir;
        const QString sys = QString::fromStdString(dir.path().string());
        // sda exists before the watcher is made, so it is never reported as arrived.
        QDir(sys).mkdir(QStringLiteral("sda"));
        DeviceWatcher w(sys);
        QSignalSpy arrived(&w, &DeviceWatcher::Arrived);
        QSignalSpy removed(&w, &DeviceWatcher::Removed);
        QDir(sys).mkdir(QStringLiteral("sdb"));
        QDir(sys).mkdir(QStringLiteral("sdb1"));
        QDir(sys).mkdir(QStringLiteral("loop3")); // image mounts are no devices
        // sdb and sdb1 arrive together in one signal, and the loop device is left out.
        w.Poll();
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(arrived[0][0].toStringList(), (QStringList{QStringLiteral("sdb"), QStringLiteral("sdb1")}));
        QDir(sys).rmdir(QStringLiteral("sdb1"));
        // Removing sdb1 alone reports only it; sdb stays.
        w.Poll();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed[0][0].toStringList(), QStringList{QStringLiteral("sdb1")});
    }
};

} // namespace

QObject* MakeStartupTest() {
    return new StartupTest;
}

} // namespace dorvane::ui::test

#include "startup_test.moc"
