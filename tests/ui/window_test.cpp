// The main window over the real engine: a scan of a fixture image through the window,
// the list, checks and totals, previews, sorting, recovery compared with the fixture's
// manifest, closing during a scan, and the rescan question after a device arrives.

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "WindowPicture.h"
#include "WindowRig.h"
#include "app/Session.h"
#include "base/MessageIds.h"
#include "support/Sha256.h"
#include "support/TempDir.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/LinkBar.h"
#include "ui/ListColumns.h"
#include "ui/PreviewPane.h"
#include "ui/QtPreviewTarget.h"
#include "ui/StatusPanel.h"
#include "ui/StepButton.h"
#include "ui/StepButtonState.h"
#include "ui/Ttool.h"
#include "ui_tests.h"

namespace dorvane::ui::test {

namespace {

namespace fs = std::filesystem;

// Each case builds its own Rig and scans the fixture image through the real window. StartScan
// returns once the scan is over, so the checks follow it directly.
class WindowTest final : public QObject {
    Q_OBJECT
  private slots:
    void scanThroughWindow() {
        Rig rig;
        Ttool& w = *rig.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Dorvane by Velloran"));
        QCOMPARE(w.ScanButton()->State(), int{kStepNormal});
        QCOMPARE(w.RecoverButton()->State(), int{kStepDisabled});
        // What the window shows while the scan thread runs; the pump proves the event
        // loop keeps turning.
        int turns = 0;
        bool busyLooked = true;
        // The original pump is kept and called from the wrapper, so events are still processed
        // while the wrapper inspects the window.
        auto pump = rig.session.processMessages;
        rig.session.processMessages = [&] {
            ++turns;
            // busyLooked goes false on the first pump where any busy sign is missing, and stays
            // false after that.
            busyLooked = busyLooked && w.ScanButton()->State() == kStepStop &&
                         w.ScanButton()->Caption() == QStringLiteral("Stop Scan") && !w.List()->isEnabled() &&
                         w.Model()->rowCount() == 0 && w.Status()->ProgressPanelShown() &&
                         w.RecoverButton()->State() == kStepDisabled &&
                         !w.Links()->LinkEnabled(kLinkSettings);
            pump();
        };
        w.StartScan();
        // At least one pump during the scan shows the window kept processing events while the scan
        // ran.
        QVERIFY(turns > 0);
        QVERIFY(busyLooked);
        // After the scan the Scan button shows the results state with its caption back to "Start
        // Scan", and Recover is enabled.
        QCOMPARE(w.ScanButton()->State(), int{kStepResults});
        QCOMPARE(w.ScanButton()->Caption(), QStringLiteral("Start Scan"));
        QCOMPARE(w.RecoverButton()->State(), int{kStepNormal});
        QVERIFY(w.List()->isEnabled());
        QVERIFY(!w.Status()->ProgressPanelShown());
        QVERIFY(rig.LogHas(QStringLiteral("Scan Complete")));
        // The list shows every record of the folder tree's root, read on demand.
        QVERIFY(rig.session.catalogue.Count() >= 3);
        // There is one model row per catalogue record.
        QCOMPARE(static_cast<std::size_t>(w.Model()->rowCount()), rig.session.catalogue.Count());
        const int row = rig.RowOf("Summer holiday at the lake.gif");
        QVERIFY(row >= 0);
        // Column 3 holds the size text, and column 1 holds the folder with a trailing backslash.
        QCOMPARE(w.Model()->index(row, 3).data().toString(), QStringLiteral("5 Kb"));
        QCOMPARE(w.Model()->index(row, 1).data().toString(), QStringLiteral("C:\\Photos\\"));
        // Row 1 is checked for its fixed background colour (239, 243, 254).
        QCOMPARE(w.Model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(239, 243, 254));
        // What the content check found: nothing yet for a file system's files; a damaged
        // file says what failed, in the cell and its tip.
        QCOMPARE(w.Model()->headerData(kColContent, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Content"));
        QCOMPARE(w.Model()->index(row, kColContent).data().toString(), QStringLiteral("Unchecked"));
        // ViewRows maps a view row to its catalogue index, so At gives the record behind the row.
        // The model sees a change to it on its next read.
        FileInfo& gif =
            rig.session.catalogue.At(rig.session.catalogue.ViewRows()[static_cast<std::size_t>(row)]);
        gif.Content = ContentState::Damaged;
        gif.ContentDamage = std::make_shared<const std::string>("GIF ends before its trailer");
        const QString damaged = QStringLiteral("Damaged: GIF ends before its trailer");
        // A damaged record shows "Damaged: " followed by the stored damage text, both as cell text
        // and as tool tip.
        QCOMPARE(w.Model()->index(row, kColContent).data().toString(), damaged);
        QCOMPARE(w.Model()->index(row, kColContent).data(Qt::ToolTipRole).toString(), damaged);
        // Trees: the drive with its folders, the file types by category.
        QTreeWidgetItem* root = w.FolderTree()->topLevelItem(0);
        // The top item holds one drive, C:\, with its folders under it.
        QCOMPARE(root->childCount(), 1);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("C:\\"));
        QVERIFY(root->child(0)->childCount() >= 2);
        QVERIFY(w.TypeTree()->topLevelItem(0)->childCount() >= 1);
        // Choosing the Photos folder lists its records only.
        QTreeWidgetItem* photos = nullptr;
        for (int i = 0; i < root->child(0)->childCount(); ++i)
            if (root->child(0)->child(i)->text(0) == QStringLiteral("Photos"))
                photos = root->child(0)->child(i);
        QVERIFY(photos);
        w.FolderTree()->setCurrentItem(photos);
        QVERIFY(w.Model()->rowCount() >= 1);
        for (int r = 0; r < w.Model()->rowCount(); ++r)
            QCOMPARE(w.Model()->index(r, 1).data().toString(), QStringLiteral("C:\\Photos\\"));
    }

    void checkAndRecover() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        // The same name as name_, the text file in the fixture.
        const std::string name = "R\xc3\xa9sum\xc3\xa9 2024 (final version).txt";
        const int row = rig.RowOf(name);
        QVERIFY(row >= 0);
        // The total label is hidden while nothing is checked.
        QVERIFY(!w.TotalLabel()->isVisible());
        rig.ClickCheck(row);
        QCOMPARE(w.Model()->index(row, 0).data(Qt::CheckStateRole).toInt(), int{Qt::Checked});
        QVERIFY(w.TotalLabel()->isVisible());
        // Checking this one file shows its size, 5 Kb, in bold.
        QCOMPARE(w.TotalLabel()->text(), QStringLiteral("Total file size: <b>5 Kb</b>"));

        const fs::path out = rig.dir.path() / "recovered";
        fs::create_directories(out);
        w.TargetBox()->setText(QString::fromStdString(out.string()));
        // Recovery runs to the end inside StartRecovery, after which both buttons are back in
        // their idle states.
        w.StartRecovery();
        QCOMPARE(w.RecoverButton()->State(), int{kStepNormal});
        QCOMPARE(w.ScanButton()->State(), int{kStepResults});
        fs::path written;
        // The file may land in a subfolder of out, so the tree is searched by name.
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.path().filename() == name) written = e.path();
        QVERIFY2(!written.empty(), "the checked file was not written");
        // The written file's SHA-256 must equal the one the manifest gives for this name, so the
        // bytes came through unchanged.
        QCOMPARE(dorvane::test::FileSha256Hex(written), ManifestHashes("demo.manifest.tsv").at(name));
        QVERIFY(rig.LogHas(QStringLiteral("Restored successfully")));
    }

    void shiftClickAndSelectAll() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        const int rows = w.Model()->rowCount();
        QVERIFY(rows >= 3);
        // No row clicked before: Shift on row 2 checks rows 0..2.
        rig.ClickCheck(2, Qt::ShiftModifier);
        std::int64_t expected = 0;
        for (int r = 0; r < rows; ++r) {
            const bool want = r <= 2;
            QCOMPARE(w.Model()->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked, want);
            // expected sums the sizes of the rows that should be checked, read from the records
            // through RowRecord.
            if (want) expected += rig.session.catalogue.RowRecord(static_cast<std::size_t>(r))->Size;
        }
        QCOMPARE(rig.session.catalogue.SelectedBytes(), expected);
        // Space on the focused row toggles it like a click.
        w.List()->setFocus();
        w.List()->setCurrentIndex(w.Model()->index(0, 0));
        // Row 0 was checked by the Shift click, so Space unchecks it.
        QTest::keyClick(w.List(), Qt::Key_Space);
        QCOMPARE(w.Model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int{Qt::Unchecked});
        // The select-all box checks every row, and follows the rows' state.
        QCheckBox* all = w.List()->SelectAllBox();
        QVERIFY(all->isVisible());
        // The click at x = 4, half height, lands on the box's indicator.
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, all->height() / 2));
        QVERIFY(rig.session.catalogue.AllRowsSelected());
        QVERIFY(all->isChecked());
        // Unchecking row 1 means not every row is checked any more, and the box follows.
        rig.ClickCheck(1);
        QVERIFY(!all->isChecked());
    }

    void previews() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        const int gif = rig.RowOf("Summer holiday at the lake.gif");
        QVERIFY(gif >= 0);
        w.List()->selectRow(gif);
        // Read on the preview thread; the pane waits with its message meanwhile.
        QVERIFY(w.PreviewShown());
        QTRY_VERIFY(!w.PreviewPending());
        QCOMPARE(w.Preview()->Message(), QString());
        // A picture with its 200-pixel info column; its sides scaled into 64..300.
        const QSize shown = w.Preview()->PictureSize();
        // The width is 200 plus the picture's scaled width: above 263 and at most 500.
        QVERIFY(shown.width() > 200 + 63 && shown.width() <= 200 + 300);

        const int text = rig.RowOf(name_);
        QVERIFY(text >= 0);
        w.List()->selectRow(text);
        QTRY_VERIFY(!w.PreviewPending());
        QCOMPARE(w.Preview()->Message(), QString());
        // A text preview fills the available width.
        QCOMPARE(w.Preview()->PictureSize().width(), w.Preview()->AvailableWidth());

        // The hex view: the first 1024 bytes, 64 lines, 3 pixels of margin.
        QTest::mouseClick(w.HexBox(), Qt::LeftButton, {}, QPoint(4, w.HexBox()->height() / 2));
        QVERIFY(w.HexBox()->isChecked());
        QTRY_VERIFY(!w.PreviewPending());
        const QFontMetrics fm(QtPreviewTarget::HexFont());
        // The height is 3 pixels of margin plus 64 lines, each as high as "Ag" in the hex font.
        QCOMPARE(w.Preview()->PictureSize().height(),
                 3 + 64 * fm.boundingRect(QStringLiteral("Ag")).height());
        // A second click turns the hex view off again before the size cases.
        QTest::mouseClick(w.HexBox(), Qt::LeftButton, {}, QPoint(4, w.HexBox()->height() / 2));
        QTRY_VERIFY(!w.PreviewPending());

        // The pane's texts by result, sizes set on the record itself.
        FileInfo* f = rig.session.catalogue.RowRecord(static_cast<std::size_t>(text));
        const std::int64_t size = f->Size;
        const std::pair<std::int64_t, QString> cases[] = {
            {0, QStringLiteral("Empty file")},
            {4'194'305, QStringLiteral("File too large to be previewed")},
        };
        for (const auto& [bytes, message] : cases) {
            f->Size = bytes;
            // PreviewRow reads the record again, so it sees the changed Size.
            w.PreviewRow(text, false);
            QTRY_VERIFY(!w.PreviewPending());
            QCOMPARE(w.Preview()->Message(), message);
        }
        // The real size is put back so the record is as the scan left it.
        f->Size = size;
        // Writing a log line brings the status log back in place of the pane.
        rig.session.Log("a line");
        // The log line hides the preview pane.
        QVERIFY(!w.PreviewShown());
    }

    void sortByHeader() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        QHeaderView* h = w.List()->horizontalHeader();
        const auto sizes = [&] {
            std::vector<std::int64_t> v;
            for (int r = 0; r < w.Model()->rowCount(); ++r)
                v.push_back(rig.session.catalogue.RowRecord(static_cast<std::size_t>(r))->Size);
            return v;
        };
        // Clicks 10 pixels inside the header of column 3, the size column, to sort by it.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(3) + 10, 5));
        // The list's ascending state runs sizes from the largest; a second click turns it.
        const auto first = sizes();
        // Read through reverse iterators, so the check passes when the sizes never grow from row
        // to row.
        QVERIFY(std::is_sorted(first.rbegin(), first.rend()));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(3) + 10, 5));
        const auto second = sizes();
        QVERIFY(std::is_sorted(second.begin(), second.end()));
        // The two orders differ, so the fixture has at least two different sizes.
        QVERIFY(first != second);
        QCOMPARE(h->sortIndicatorSection(), 3);
    }

    void closeDuringScan() {
        Rig rig;
        Ttool& w = *rig.window;
        // The original pump is kept so events still flow after the close attempt.
        auto pump = rig.session.processMessages;
        bool asked = false;
        rig.asker.yes = false;
        rig.session.processMessages = [&] {
            // Only the first pump asks to close, so one question is asked per scan.
            if (!asked) {
                asked = true;
                w.close(); // answered No: the scan goes on
            }
            pump();
        };
        w.StartScan();
        QVERIFY(asked);
        // Answered no: one question is asked, the window stays, no stop is requested, and the scan
        // ends with results.
        QCOMPARE(rig.asker.questions.size(), 1);
        QVERIFY(rig.asker.questions[0].startsWith(QStringLiteral("This will cancel the file scan")));
        QVERIFY(w.isVisible());
        QVERIFY(!rig.session.stopRequest);
        QCOMPARE(w.ScanButton()->State(), int{kStepResults});

        // Answered Yes: the scan stops and the window closes once it is idle.
        asked = false;
        // Resetting asked lets the wrapper close again during the second scan.
        rig.asker.yes = true;
        w.StartScan();
        // The stop request is set, and the window is hidden once the scan is idle.
        QVERIFY(rig.session.stopRequest);
        QVERIFY(!w.isVisible());
    }

    void deviceArrivalAfterScan() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        rig.asker.yes = false;
        // The arrival is logged at once with the device name and RescanCountdown reads 15. The
        // rescan question is awaited for up to 4000 ms.
        w.DevicesArrived({QStringLiteral("sdz")});
        QVERIFY(rig.LogHas(QStringLiteral("Drive connected: sdz")));
        QCOMPARE(w.RescanCountdown(), 15);
        QTRY_COMPARE_WITH_TIMEOUT(rig.asker.questions.size(), 1, 4000);
        QVERIFY(rig.asker.questions[0].startsWith(QStringLiteral("A new Mass Storage Device")));
    }

    void bootSectorHexDump() {
        Rig rig(true);
        const QString out = QString::fromStdString((rig.dir.path() / "boot.txt").string());
        // From the save dialog, the asker returns this path and filter 1.
        rig.asker.saveAs = out;
        rig.asker.saveFilter = 1;
        rig.window->ReadFirstSectors();
        // The name offered names the boot sector and drive C, with .bin.
        QCOMPARE(rig.asker.proposedNames, QStringList{QStringLiteral("boot sector - drive C.bin")});
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray dump = f.readAll();
        // The dump has 32 lines ending in CRLF and starts at offset 000 with the image's first
        // bytes.
        QCOMPARE(dump.count("\r\n"), 32);
        QVERIFY(dump.startsWith("000: eb 3c 90"));
    }

    // Ctrl+S saves what the scan found; Ctrl+O in another window shows it again, files
    // recovered from it are the originals, and a changed image is named and never read.
    void savedScan() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        const int rows = w.Model()->rowCount();
        QVERIFY(rows > 0);
        const QString file = QString::fromStdString((rig.dir.path() / "demo.dvscan").string());
        rig.asker.saveAs = file;
        w.activateWindow();
        // Ctrl+S and Ctrl+O go to the active window, so the test waits until it is active.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        // Saving runs on a worker, and FileBusy ends when the file is written.
        QTRY_VERIFY(!w.FileBusy());
        QVERIFY(rig.LogHas(QStringLiteral("Scan saved to")));
        // The title then begins with the saved file's name.
        QVERIFY(w.windowTitle().startsWith(QStringLiteral("demo.dvscan - ")));

        // Opens the saved scan in another rig by Ctrl+O and waits until its worker is done.
        const auto open = [&file](Rig& other) {
            other.asker.openPath = file;
            Ttool& o = *other.window;
            o.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&o));
            QTest::keyClick(&o, Qt::Key_O, Qt::ControlModifier);
            QVERIFY(o.FileBusy()); // read on the worker
            QTRY_VERIFY(!o.FileBusy());
        };
        // Recovers the résumé alone; the folder it went to.
        const auto recover = [this](Rig& other) {
            // If the row is missing, nothing is checked and the recovery has nothing to write.
            const int row = other.RowOf(name_);
            if (row >= 0) other.ClickCheck(row);
            const fs::path out = other.dir.path() / "recovered";
            fs::create_directories(out);
            other.window->TargetBox()->setText(QString::fromStdString(out.string()));
            other.window->StartRecovery();
            return out;
        };
        {
            Rig other(false, std::vector<std::string>{}, nullptr);
            open(other);
            Ttool& o = *other.window;
            QCOMPARE(o.Model()->rowCount(), rows);
            QVERIFY(o.windowTitle().startsWith(QStringLiteral("demo.dvscan - ")));
            QVERIFY(o.FolderTree()->topLevelItemCount() > 0);
            QVERIFY(other.RowOf(name_) >= 0);
            // A device leaving, which reads the drive list again, leaves the image's files listed.
            o.DevicesRemoved({QStringLiteral("sdz")});
            QCOMPARE(o.Model()->rowCount(), rows);
            const fs::path out = recover(other);
            fs::path written;
            for (const auto& e : fs::recursive_directory_iterator(out))
                if (e.path().filename() == name_) written = e.path();
            QVERIFY2(!written.empty(), "the checked file was not written");
            // Recovered from the saved scan, the file matches the manifest hash just as after a
            // live scan.
            QCOMPARE(dorvane::test::FileSha256Hex(written), ManifestHashes("demo.manifest.tsv").at(name_));
        }
        {
            // The image moved: asked where it is now, checked there, and read from there.
            const fs::path moved = rig.dir.path() / "moved.img";
            // Moving the image leaves the path in the saved scan pointing at nothing.
            fs::rename(rig.image, moved);
            Rig other(false, std::vector<std::string>{}, nullptr);
            // When asked, the asker answers with the image's new place.
            other.asker.onAsk = [&] { other.asker.openPath = QString::fromStdString(moved.string()); };
            open(other);
            QCOMPARE(other.asker.questions.size(), 1);
            // The one question names the image's old path.
            QVERIFY(other.asker.questions[0].contains(QString::fromStdString(rig.image)));
            QVERIFY(!other.LogHas(QStringLiteral("Not read")));
            QCOMPARE(other.window->Model()->rowCount(), rows);
            const fs::path out = recover(other);
            std::size_t written = 0;
            for (const auto& e : fs::recursive_directory_iterator(out))
                written += e.path().filename() == name_;
            QCOMPARE(written, std::size_t{1});
            // The image is moved back for the next block.
            fs::rename(moved, rig.image);
        }
        {
            // One byte of the image's boot sector changed: listed, named, nothing read.
            std::fstream(rig.image, std::ios::in | std::ios::out | std::ios::binary).seekp(3).put('X');
            // The fstream above is a temporary closed at the end of its statement, so the changed
            // byte is on disk before this rig opens the scan.
            Rig other(false, std::vector<std::string>{}, nullptr);
            open(other);
            Ttool& o = *other.window;
            QCOMPARE(o.Model()->rowCount(), rows);
            // The change is noticed when the saved scan is opened: it is logged, one message is
            // shown, and the rows stay listed.
            QVERIFY(other.LogHas(QStringLiteral("changed since the scan")));
            QCOMPARE(other.asker.messages.size(), 1);
            QVERIFY(other.RowOf(name_) >= 0);
            // recover writes nothing: the output folder stays empty, and the log says the drive is
            // gone.
            QVERIFY(fs::is_empty(recover(other)));
            QVERIFY(other.LogHas(QStringLiteral("The drive is no longer there")));
        }
    }

  private:
    // Kept as a member so the lambdas in savedScan can reach it through this.
    const std::string name_ = "R\xc3\xa9sum\xc3\xa9 2024 (final version).txt";
};

} // namespace

// Declared in ui_tests.h for the runner, like the other factories.
QObject* MakeWindowTest() {
    return new WindowTest;
}

// Returns 0 when both pictures are saved, and 1 at the first failure.
int TakeScreenshots(const QString& folder) {
    Rig rig;
    Ttool& w = *rig.window;
    // A fixed size, so each run gives pictures of the same dimensions.
    w.resize(1180, 760);
    if (!QTest::qWaitForWindowExposed(&w)) return 1;
    w.StartScan();
    // A short wait after the scan before the first picture is taken.
    QTest::qWait(200);
    if (!SaveWindowPicture(w, folder + QStringLiteral("/main-window.png"))) return 1;
    const int row = rig.RowOf("Summer holiday at the lake.gif");
    if (row < 0) return 1;
    rig.ClickCheck(row);
    w.List()->selectRow(row);
    // The preview thread has up to 10000 ms before the run counts as failed.
    if (!QTest::qWaitFor([&] { return !w.PreviewPending(); }, 10000)) return 1;
    return SaveWindowPicture(w, folder + QStringLiteral("/preview.png")) ? 0 : 1;
}

} // namespace dorvane::ui::test

#include "window_test.moc"
