// Texts that fit and states that are explained: the list's columns and the drive panel
// hold their longest text in the font in use, a red filter date is not applied, a scan's
// last status line has the final count, and an opener that fails says so.

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>
#include <filesystem>

#include "WindowRig.h"
#include "ui/DialogHooks.h"
#include "ui/FilterForm.h"
#include "ui/LinkBar.h"
#include "ui/ListColumns.h"
#include "ui/Ttool.h"
#include "ui_tests.h"

namespace dorvane::ui::test {

namespace {

namespace fs = std::filesystem;

class FitTest final : public QObject {
    Q_OBJECT
  private slots:
    // "Overwritten" and "Compressed" are whole in the Status column, in a large font too,
    // and the column can be widened; a widened column stays so when the view changes.
    void columnsFitTheirTexts() {
        Rig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        QHeaderView* h = w.List()->horizontalHeader();
        for (const int pixels : {0, 26}) {
            if (pixels > 0) {
                QFont big = w.List()->font();
                big.setPixelSize(pixels);
                w.List()->setFont(big);
                w.PostCode(kCodeRefreshCaptions);
                QTest::qWait(50);
            }
            const QFontMetrics fm(w.List()->font());
            for (const char* text : {"Overwritten", "Compressed", "Encrypted"})
                QVERIFY2(h->sectionSize(kColStatus) > fm.horizontalAdvance(QString::fromLatin1(text)), text);
            QVERIFY(h->sectionSize(kColCreated) > fm.horizontalAdvance(QStringLiteral("2024-12-31 23:59")));
            QVERIFY(h->sectionSize(kColSize) > fm.horizontalAdvance(QStringLiteral("9536.73 Mb")));
        }
        QCOMPARE(h->sectionResizeMode(kColStatus), QHeaderView::Interactive);
        h->resizeSection(kColStatus, 400);
        QTest::qWait(150);
        w.FolderTree()->setCurrentItem(w.FolderTree()->topLevelItem(0)->child(0));
        w.FolderTree()->setCurrentItem(w.FolderTree()->topLevelItem(0));
        QCOMPARE(h->sectionSize(kColStatus), 400);
    }

    // A long image name shows whole in the drive panel, without dragging the splitter.
    void driveTextWhole() {
        dorvane::test::TempDir dir;
        const fs::path image = dir.path() / "card of the summer holiday at the lake 2024.img";
        fs::copy_file(dorvane::test::FixtureImage("demo.img", dir.path()), image);
        Rig rig(false, {image.string()}, nullptr);
        Ttool& w = *rig.window;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(50);
        QTreeWidget* t = w.DriveTree();
        QTreeWidgetItem* drive = t->topLevelItem(0)->child(0);
        QVERIFY(drive->text(0).contains(QStringLiteral("lake 2024")));
        const QRect shown = t->visualItemRect(drive);
        QVERIFY(shown.right() <= t->viewport()->width());
        QVERIFY(t->fontMetrics().horizontalAdvance(drive->text(0)) <= shown.width());
    }

    // A red date is not set: the dialog stays, the field keeps the focus with a hint, and
    // the list keeps its files.
    void redDateNotApplied() {
        Rig rig;
        Ttool& w = *rig.window;
        DialogHooks dialogs(w, rig.session);
        w.StartScan();
        const int everything = w.Model()->rowCount();
        bool stayed = false, focused = false;
        QString hint;
        QTimer::singleShot(0, [&] {
            T_filterForm* f = dialogs.Filter();
            f->findChild<QCheckBox*>(QStringLiteral("DateHTMLCheckBox"))->click();
            auto* from = f->findChild<QLineEdit*>(QStringLiteral("FromDateDBAdvSpinEdit"));
            from->setFocus();
            from->selectAll();
            QTest::keyClicks(from, QStringLiteral("2024-13-45"));
            QTest::keyClick(f, Qt::Key_Return);
            stayed = f->isVisible();
            focused = f->focusWidget() == from;
            hint = from->toolTip();
            QTest::keyClick(f, Qt::Key_Escape);
        });
        w.Links()->Link(kLinkFilter)->setFocus();
        emit w.Links()->Activated(kLinkFilter);
        QVERIFY(stayed);
        QVERIFY(focused);
        QVERIFY(hint.contains(QStringLiteral("1980-01-01")));
        QVERIFY(!w.Filter().On());
        QCOMPARE(w.Model()->rowCount(), everything);
    }

    // After a SmartScan the last "files detected" line gives the files found.
    void finalCountInStatus() {
        Rig rig;
        rig.window->RunOneOffScan(OneOffKind::SmartScan);
        const std::size_t found = rig.session.catalogue.Count();
        QVERIFY(found > 0);
        QString last;
        for (int i = 0; i < rig.window->Status()->LineCount(); ++i)
            if (rig.window->Status()->Line(i).endsWith(QStringLiteral("files detected")))
                last = rig.window->Status()->Line(i);
        QCOMPARE(last, QStringLiteral("%1 files detected").arg(found));
    }

    // UPDATE, HELP and "Open..." with no program to open them: the log and a box say so.
    void failingOpenerSaysSo() {
        Rig rig;
        Ttool& w = *rig.window;
        QStringList asked;
        w.opener = [&](const QUrl& url) {
            asked << url.toString();
            return false;
        };
        auto* open = w.findChild<QPushButton*>();
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&Open...")) open = b;
        const std::function<void()> triggers[] = {
            [&] { emit w.Links()->Activated(kLinkUpdate); },
            [&] { emit w.Links()->Activated(kLinkHelp); },
            [&] { open->click(); },
        };
        for (const auto& trigger : triggers) {
            const qsizetype before = rig.asker.messages.size();
            trigger();
            QCOMPARE(rig.asker.messages.size(), before + 1);
            QVERIFY(rig.asker.messages.last().contains(QStringLiteral("could not be opened")));
        }
        QCOMPARE(asked.size(), 3);
        QVERIFY(rig.LogHas(QStringLiteral("could not be opened")));
        // The recovery summary's "View Your Files Now!" goes the same way.
        DialogHooks dialogs(w, rig.session);
        dialogs.openFolder(QStringLiteral("/nowhere"));
        QVERIFY(rig.asker.messages.last().contains(QStringLiteral("/nowhere")));
    }
};

} // namespace

QObject* MakeFitTest() {
    return new FitTest;
}

} // namespace dorvane::ui::test

#include "fit_test.moc"
