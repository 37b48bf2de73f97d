// How the desktop program copes with big scans (run with QT_QPA_PLATFORM=offscreen):
//   ui_responsiveness list [RECORDS]   5,000,000 records by default: time to show the
//                                      list, and the repaint of a screenful after jumps
//   ui_responsiveness scan IMAGE       a scan of IMAGE through the window (SmartScan with
//                                      DORVANE_BENCH_SMART=1): the longest gap between two
//                                      turns of the event loop
//   ui_responsiveness recover IMAGE    after a scan, a recovery of every file found: the
//                                      longest gap between two turns of the event loop and
//                                      the repaints of the progress bar meanwhile
//   ui_responsiveness preview IMAGE    after a scan, a preview of each of the largest files:
//                                      how long the window's thread is held per request and
//                                      how long until the pane shows it

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <vector>

#include "app/Session.h"
#include "smartscan/TypeMask.h"
#include "ui/Asker.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/StatusPanel.h"
#include "ui/Ttool.h"

namespace {

using namespace dorvane;

dorvane::ui::TtoolOptions TempOptions() {
    dorvane::ui::TtoolOptions o;
    const auto dir = std::filesystem::temp_directory_path() / "dorvane-ui-bench";
    std::filesystem::create_directories(dir);
    o.store = SettingsStore(dir / "Dorvane.reg", dir.string());
    return o;
}

int List(std::size_t records) {
    Session session;
    session.driveSources.Devices = false;
    DriveInfo d;
    d.Letter = 'c';
    d.Caption = "C:\\";
    QElapsedTimer t;
    t.start();
    ui::Ttool window(session, TempOptions());
    session.drives = {d};
    Catalogue& c = session.catalogue;
    const SharedText folder = c.InternFolder("C:\\Photos\\2024\\");
    for (std::size_t i = 0; i < records; ++i) {
        FileInfo& f = c.AddFoundFile(0, 'c');
        f.Name = "IMG_" + std::to_string(i) + ".JPG";
        f.Folder = folder;
        f.ParentId = 5;
        f.Size = static_cast<std::int64_t>(i * 7919 % 5'000'000);
        f.Condition = static_cast<std::int8_t>(i % 101);
        f.Modified = 45000.5 + static_cast<double>(i % 1000);
        c.CommitFoundFile();
    }
    std::printf("catalogue of %zu records filled in %lld ms\n", records, static_cast<long long>(t.restart()));
    window.resize(1180, 760);
    window.show();
    QCoreApplication::processEvents();
    t.restart();
    window.ShowView(0, 0, 0);
    QCoreApplication::processEvents();
    std::printf("list shown (view of %zu rows built, model reset, first paint) in %lld ms\n",
                c.ViewRows().size(), static_cast<long long>(t.restart()));
    QScrollBar* bar = window.List()->verticalScrollBar();
    double worst = 0, total = 0;
    const int jumps = 200;
    for (int i = 0; i < jumps; ++i) {
        bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * ((i * 37) % jumps) / jumps));
        QElapsedTimer r;
        r.start();
        window.List()->viewport()->repaint();
        const double ms = static_cast<double>(r.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        total += ms;
    }
    std::printf("repaint of a screenful after a jump: mean %.2f ms, worst %.2f ms (%d jumps)\n",
                total / jumps, worst, jumps);
    t.restart();
    session.catalogue.SortCatalogue(kSortSize, 0);
    window.ShowView(0, 0, 0);
    std::printf("sort by size and rebuild of the view: %lld ms\n", static_cast<long long>(t.elapsed()));
    return 0;
}

int Scan(const char* image) {
    Session session;
    session.driveSources.Devices = false;
    session.driveSources.Images = {std::filesystem::absolute(image).string()};
    ui::Ttool window(session, TempOptions());
    window.CheckImages(session.driveSources.Images);
    // The scan mode of the stored settings, or SmartScan when DORVANE_BENCH_SMART is set.
    if (qEnvironmentVariableIsSet("DORVANE_BENCH_SMART")) {
        session.settings.smartScan = true;
        session.settings.smartTypeMask = static_cast<std::int32_t>(kMaskAllTypes);
    }
    window.show();
    QElapsedTimer sinceLast, whole;
    qint64 worst = 0, turns = 0;
    auto pump = session.processMessages;
    session.processMessages = [&] {
        if (turns++ > 0) worst = std::max(worst, sinceLast.nsecsElapsed());
        pump();
        sinceLast.restart();
    };
    whole.start();
    sinceLast.start();
    window.StartScan();
    std::printf("scan of %s: %lld ms, %lld event-loop turns, longest gap between turns %.2f ms\n", image,
                static_cast<long long>(whole.elapsed()), static_cast<long long>(turns),
                static_cast<double>(worst) / 1e6);
    for (int i = 0; i < window.Status()->LineCount(); ++i)
        std::printf("  log: %s\n", window.Status()->Line(i).toUtf8().constData());
    return 0;
}

// Answers the window's questions with Yes (the target lies on the image's disk here) and
// prints its messages, so no modal box waits for a user.
class YesAsker final : public ui::Asker {
  public:
    bool YesNo(const QString&, const QString&) override { return true; }
    void Message(const QString& text, const QString&, LogKind) override {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    }
    std::optional<QString> Text(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<std::pair<QString, int>> SaveFile(const QString&, const QStringList&) override {
        return {};
    }
};

// Counts the paint events a widget gets.
class PaintCounter final : public QObject {
  public:
    using QObject::QObject;
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A 1 ms timer on the window's thread: the longest stretch in which it did not fire is the
// longest the window could not have answered a click or painted.
class TickGaps final : public QObject {
  public:
    TickGaps() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            worst_ = std::max(worst_, since_.nsecsElapsed());
            since_.restart();
        });
    }
    void Start() {
        worst_ = 0;
        since_.start();
        timer_.start(1);
    }
    double StopWorstMs() {
        timer_.stop();
        worst_ = std::max(worst_, since_.nsecsElapsed());
        return static_cast<double>(worst_) / 1e6;
    }

  private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 worst_ = 0;
};

int Recover(const char* image) {
    Session session;
    session.driveSources.Devices = false;
    session.driveSources.Images = {std::filesystem::absolute(image).string()};
    ui::Ttool window(session, TempOptions());
    YesAsker asker;
    window.SetAsker(&asker);
    window.CheckImages(session.driveSources.Images);
    window.show();
    window.StartScan();
    window.ShowView(0, 0, 0);
    session.catalogue.SelectAll(true);
    std::int64_t bytes = session.catalogue.SelectedBytes();
    const auto out = std::filesystem::temp_directory_path() / "dorvane-ui-bench-out";
    std::filesystem::remove_all(out);
    window.TargetBox()->setText(QString::fromStdString(out.string()));

    PaintCounter counter;
    window.Status()->Bar()->installEventFilter(&counter);
    TickGaps gaps;
    QElapsedTimer whole;
    whole.start();
    gaps.Start();
    window.StartRecovery();
    const double worst = gaps.StopWorstMs();
    const qint64 ms = whole.elapsed();
    std::printf("recovery of %zu files (%lld bytes) from %s: %lld ms; a 1 ms timer of the window's thread "
                "waited at most %.2f ms; %d repaints of the progress bar\n",
                session.catalogue.Count(), static_cast<long long>(bytes), image, static_cast<long long>(ms),
                worst, counter.paints);
    std::filesystem::remove_all(out);
    return 0;
}

int Preview(const char* image) {
    Session session;
    session.driveSources.Devices = false;
    session.driveSources.Images = {std::filesystem::absolute(image).string()};
    ui::Ttool window(session, TempOptions());
    window.CheckImages(session.driveSources.Images);
    window.show();
    window.StartScan();
    window.ShowView(0, 0, 0);
    // The largest files the pane takes (4 MB and less), largest first.
    Catalogue& c = session.catalogue;
    std::vector<int> rows(c.ViewRows().size());
    std::iota(rows.begin(), rows.end(), 0);
    std::erase_if(rows, [&](int r) { return c.RowRecord(static_cast<std::size_t>(r))->Size > 4'194'304; });
    std::sort(rows.begin(), rows.end(), [&](int a, int b) {
        return c.RowRecord(static_cast<std::size_t>(a))->Size >
               c.RowRecord(static_cast<std::size_t>(b))->Size;
    });
    rows.resize(std::min<std::size_t>(rows.size(), 20));
    double held = 0, heldWorst = 0, shown = 0, shownWorst = 0, tickWorst = 0;
    std::int64_t bytes = 0;
    TickGaps gaps;
    for (int r : rows) {
        bytes += c.RowRecord(static_cast<std::size_t>(r))->Size;
        QElapsedTimer t;
        t.start();
        gaps.Start();
        window.PreviewRow(r, false);
        const double h = static_cast<double>(t.nsecsElapsed()) / 1e6;
        while (window.PreviewPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        tickWorst = std::max(tickWorst, gaps.StopWorstMs());
        const double s = static_cast<double>(t.nsecsElapsed()) / 1e6;
        held += h;
        shown += s;
        heldWorst = std::max(heldWorst, h);
        shownWorst = std::max(shownWorst, s);
    }
    if (rows.empty()) return 1;
    const double n = static_cast<double>(rows.size());
    std::printf("preview of the %zu largest files (%lld bytes in all) from %s: the window's thread held "
                "%.2f ms a request (worst %.2f), the pane showing it after %.2f ms (worst %.2f); a 1 ms "
                "timer of the window's thread waited at most %.2f ms\n",
                rows.size(), static_cast<long long>(bytes), image, held / n, heldWorst, shown / n, shownWorst,
                tickWorst);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "list") == 0)
        return List(argc >= 3 ? std::strtoull(argv[2], nullptr, 10) : 5'000'000);
    if (argc >= 3 && std::strcmp(argv[1], "scan") == 0) return Scan(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "recover") == 0) return Recover(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "preview") == 0) return Preview(argv[2]);
    std::fprintf(stderr,
                 "usage: ui_responsiveness list [RECORDS] | scan IMAGE | recover IMAGE | preview IMAGE\n");
    return 2;
}
