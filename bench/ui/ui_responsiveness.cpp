// How the desktop program copes with big scans (run with QT_QPA_PLATFORM=offscreen):
//   ui_responsiveness list [RECORDS]   5,000,000 records by default: time to show the
//                                      list, and the repaint of a screenful after jumps
//   ui_responsiveness scan IMAGE       a scan of IMAGE through the window (SmartScan with
//                                      DORVANE_BENCH_SMART=1): the longest gap between two
//                                      turns of the event loop

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/Session.h"
#include "smartscan/TypeMask.h"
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
        session.settings.sms = true;
        session.settings.mask1 = static_cast<std::int32_t>(kMaskAllTypes);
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "list") == 0)
        return List(argc >= 3 ? std::strtoull(argv[2], nullptr, 10) : 5'000'000);
    if (argc >= 3 && std::strcmp(argv[1], "scan") == 0) return Scan(argv[2]);
    std::fprintf(stderr, "usage: ui_responsiveness list [RECORDS] | scan IMAGE\n");
    return 2;
}
