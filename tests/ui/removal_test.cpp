// Drives that go while the window works with them: an image removed from the drive list
// while its scan runs, an image replaced by another volume before and during a recovery
// and under a preview, and a loop device detached and attached to another image (where
// this machine lets the test use loop devices). Nothing may be read from the other
// volume; the log says what happened. Run under ASan and TSan in CI.

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QToolBox>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "WindowRig.h"
#include "base/MessageIds.h"
#include "support/Sha256.h"
#include "ui/FileListModel.h"
#include "ui/PreviewPane.h"
#include "ui/Ttool.h"
#include "ui_tests.h"

namespace dorvane::ui::test {

namespace {

namespace fs = std::filesystem;

const std::string kResume = "R\xc3\xa9sum\xc3\xa9 2024 (final version).txt";

// Passes every report on to the window, and runs once on the first report of a scan
// thread: the worker then has its drive open and waits for the window.
class FirstReport final : public ScanView {
  public:
    FirstReport(Session& s, std::function<void()> action)
        : session_(s), window_(s.View()), action_(std::move(action)) {
        session_.SetView(this);
    }
    ~FirstReport() override { session_.SetView(&window_); }
    void LogLine(const std::string& text, LogKind kind, bool box) override {
        window_.LogLine(text, kind, box);
        // The driver's "Scan C:\ ..." comes from the window's thread just before the worker starts.
        if (text.rfind("Scan ", 0) == 0) armed_ = true;
    }
    void LogStatus(const std::string& text) override {
        Fire();
        window_.LogStatus(text);
    }
    void SetProgress(int percent) override {
        Fire();
        window_.SetProgress(percent);
    }
    bool Fired() const { return fired_; }

  private:
    void Fire() {
        if (!armed_ || fired_) return;
        fired_ = true;
        action_();
    }
    Session& session_;
    ScanView& window_;
    std::function<void()> action_;
    bool armed_ = false;
    bool fired_ = false;
};

// Another FAT12 volume of the same size in place of path's (a new file, so a new inode).
void ReplaceWithOther(const std::string& path, const fs::path& dir) {
    fs::create_directories(dir / "other");
    const std::string other = dorvane::test::FixtureImage("fat12.img", dir / "other");
    fs::remove(path);
    fs::copy_file(other, path);
}

int CheckAll(Ttool& w) {
    w.Navigation()->setCurrentIndex(2);
    w.ShowView(0, 0, 0);
    const int rows = w.Model()->rowCount();
    w.List()->SelectAllBox()->click();
    return rows;
}

// The sha256 of every file written below out, by its name.
std::map<std::string, std::string> Written(const fs::path& out) {
    std::map<std::string, std::string> files;
    if (!fs::exists(out)) return files;
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) files[e.path().filename().string()] = dorvane::test::FileSha256Hex(e.path());
    return files;
}

// The sha256 of each file a manifest lists as not overwritten, by its name.
std::map<std::string, std::string> IntactHashes(const std::string& manifest) {
    std::map<std::string, std::string> out;
    std::ifstream in(dorvane::test::FixturePath(manifest));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream cols(line);
        std::string path, size, sha, state, overwritten;
        std::getline(cols, path, '\t');
        std::getline(cols, size, '\t');
        std::getline(cols, sha, '\t');
        std::getline(cols, state, '\t');
        std::getline(cols, overwritten, '\t');
        if (overwritten == "no") out[fs::path(path).filename().string()] = sha;
    }
    return out;
}

// Each written file that bears the name of an intact file of the scanned volume holds
// that file's bytes, and none holds a file only the other volume has.
void CheckFromVolume(const std::map<std::string, std::string>& written, const std::string& manifest,
                     const std::string& otherManifest) {
    const auto own = IntactHashes(manifest);
    std::set<std::string> ownHashes;
    for (const auto& [name, sha] : ManifestHashes(manifest))
        ownHashes.insert(sha);
    const auto other = ManifestHashes(otherManifest);
    for (const auto& [name, sha] : written) {
        for (const auto& [otherName, otherSha] : other)
            QVERIFY2(sha != otherSha || ownHashes.count(sha),
                     qPrintable(QString::fromStdString(name + " holds the other volume's " + otherName)));
        if (const auto it = own.find(name); it != own.end())
            QVERIFY2(sha == it->second, qPrintable(QString::fromStdString(name)));
    }
}

// losetup, as root where the machine has loop devices; empty output when it failed.
// Started with posix_spawn, not a fork of this process: ThreadSanitizer refuses a process
// that forks while its scan and preview threads run.
QString Losetup(const QStringList& args) {
    std::vector<std::string> words{"losetup"};
    for (const QString& a : args)
        words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "losetup", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n > 0)
            text.append(buf, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const QString shown = QString::fromStdString(text).trimmed();
    return shown.isEmpty() ? QStringLiteral("ok") : shown;
}

struct LoopDevice {
    explicit LoopDevice(const std::string& image) {
        path = Losetup({QStringLiteral("--find"), QStringLiteral("--show"), QStringLiteral("--read-only"),
                        QString::fromStdString(image)});
    }
    ~LoopDevice() {
        if (!path.isEmpty()) Losetup({QStringLiteral("--detach"), path});
    }
    // The kernel lets a detached device go once its last user closes it: wait for that.
    bool Attach(const std::string& image) {
        return QTest::qWaitFor(
            [&] {
                return !Losetup({QStringLiteral("--read-only"), path, QString::fromStdString(image)})
                            .isEmpty();
            },
            3000);
    }
    QString Name() const { return QFileInfo(path).fileName(); }
    QString path;
};

class RemovalTest final : public QObject {
    Q_OBJECT
  private slots:
    // The image of the drive being scanned goes, and the window reads the drive list again
    // at once: the scan ends on the copy it opened, the drive's files leave the list, and
    // the next drive, which moved up in the list, is scanned and recovers from itself.
    void imageRemovedWhileItsScanRuns() {
        Rig rig(false, {"demo.img", "fat12.img"});
        Ttool& w = *rig.window;
        FirstReport spy(rig.session, [&] {
            fs::remove(rig.images[0]);
            w.DevicesRemoved({QStringLiteral("sdz")});
        });
        w.StartScan();
        QVERIFY(spy.Fired());
        QVERIFY(rig.LogHas(QStringLiteral("Drive removed: sdz")));
        QCOMPARE(rig.session.drives.size(), std::size_t{1});
        QVERIFY(rig.session.catalogue.DriveGone(0));
        QVERIFY(w.Model()->rowCount() > 0); // fat12.img, now the list's first drive
        for (int r = 0; r < w.Model()->rowCount(); ++r)
            QVERIFY(w.Model()->index(r, 1).data().toString().startsWith(QStringLiteral("D:")));

        const fs::path out = rig.dir.path() / "out";
        w.TargetBox()->setText(QString::fromStdString(out.string()));
        CheckAll(w);
        w.StartRecovery();
        const auto written = Written(out);
        QVERIFY(written.count("Meeting minutes January.txt"));
        CheckFromVolume(written, "fat12.manifest.tsv", "demo.manifest.tsv");
    }

    // After a refresh, a recovery of files whose image was replaced by another volume says
    // the drive is gone and writes nothing.
    void recoveryAfterTheImageWasReplaced() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        QVERIFY(CheckAll(w) > 0);
        ReplaceWithOther(rig.image, rig.dir.path());
        w.DevicesRemoved({QStringLiteral("sdz")}); // same path, same size: still listed
        const fs::path out = rig.dir.path() / "out";
        w.TargetBox()->setText(QString::fromStdString(out.string()));
        w.StartRecovery();
        QVERIFY(rig.LogHas(QStringLiteral("The drive is no longer there: C:\\ (")));
        QVERIFY(Written(out).empty());
        QVERIFY(rig.session.catalogue.DriveGone(0));
    }

    // The image changes between two files of a recovery: the files before it are the
    // scanned volume's, the rest are not written.
    void imageReplacedDuringRecovery() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        QVERIFY(CheckAll(w) >= 3);
        bool replaced = false;
        connect(w.Model(), &QAbstractItemModel::dataChanged, this, [&] {
            if (replaced || !w.Busy()) return;
            replaced = true; // the worker waits while its first file is unchecked here
            ReplaceWithOther(rig.image, rig.dir.path());
        });
        const fs::path out = rig.dir.path() / "out";
        w.TargetBox()->setText(QString::fromStdString(out.string()));
        w.StartRecovery();
        QVERIFY(replaced);
        QVERIFY(rig.LogHas(QStringLiteral("The drive is no longer there")));
        QVERIFY(rig.LogHas(QStringLiteral("End undelete")));
        const auto written = Written(out);
        QVERIFY(!written.empty());
        CheckFromVolume(written, "demo.manifest.tsv", "fat12.manifest.tsv");
    }

    void previewOfAReplacedImage() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        const int row = rig.RowOf(kResume);
        QVERIFY(row >= 0);
        ReplaceWithOther(rig.image, rig.dir.path());
        w.PreviewRow(row, false);
        QTRY_VERIFY(!w.PreviewPending());
        QVERIFY(w.PreviewShown());
        QVERIFY(w.Preview()->Message().startsWith(QStringLiteral("The drive is no longer there: C:\\")));
    }

    // A loop device is detached while its scan runs (the kernel lets it go once the scan
    // closes it) and attached to another image; then during a recovery the same again.
    void loopDeviceDetachedAndReused() {
        dorvane::test::TempDir dir;
        const std::string demo = dorvane::test::FixtureImage("demo.img", dir.path());
        const std::string other = dorvane::test::FixtureImage("fat12.img", dir.path());
        LoopDevice loop(demo);
        if (loop.path.isEmpty()) QSKIP("losetup is not allowed here (needs root and loop devices)");
        Rig rig(false, {loop.path.toStdString()}, nullptr);
        Ttool& w = *rig.window;
        FirstReport spy(rig.session, [&] {
            Losetup({QStringLiteral("--detach"), loop.path});
            w.DevicesRemoved({loop.Name()});
        });
        w.StartScan();
        QVERIFY(spy.Fired());
        QVERIFY(rig.RowOf(kResume) >= 0);
        if (!loop.Attach(other)) QSKIP("the loop device was taken by someone else");
        const fs::path out = rig.dir.path() / "out";
        w.TargetBox()->setText(QString::fromStdString(out.string()));
        CheckAll(w);
        w.StartRecovery();
        QVERIFY(rig.LogHas(QStringLiteral("The drive is no longer there: C:\\ (%1)").arg(loop.path)));
        QVERIFY(Written(out).empty());

        // Attached to its image again and scanned; detached and reused between two files.
        Losetup({QStringLiteral("--detach"), loop.path});
        if (!loop.Attach(demo)) QSKIP("the loop device was taken by someone else");
        w.StartScan();
        QVERIFY(CheckAll(w) >= 3);
        bool reused = false;
        connect(w.Model(), &QAbstractItemModel::dataChanged, this, [&] {
            if (reused || !w.Busy()) return;
            reused = true;
            Losetup({QStringLiteral("--detach"), loop.path});
            loop.Attach(other);
        });
        const fs::path again = rig.dir.path() / "again";
        w.TargetBox()->setText(QString::fromStdString(again.string()));
        w.StartRecovery();
        QVERIFY(reused);
        QVERIFY(rig.LogHas(QStringLiteral("End undelete")));
        QVERIFY(rig.LogHas(QStringLiteral("The drive is no longer there: C:\\ (%1)").arg(loop.path)));
        CheckFromVolume(Written(again), "demo.manifest.tsv", "fat12.manifest.tsv");
    }
};

} // namespace

QObject* MakeRemovalTest() {
    return new RemovalTest;
}

} // namespace dorvane::ui::test

#include "removal_test.moc"
