// The window by keyboard only: Tab reaches the step buttons, the links, the trees, the
// list and the target box, and leaves the list; Enter and Space press what has the focus;
// Esc closes the dialogs; a screen reader finds a name on every control.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>
#include <filesystem>

#include "WindowRig.h"
#include "support/Sha256.h"
#include "ui/DialogHooks.h"
#include "ui/FilterForm.h"
#include "ui/LinkBar.h"
#include "ui/SettingsDialog.h"
#include "ui/Splash.h"
#include "ui/StepButton.h"
#include "ui/StepButtonState.h"
#include "ui/Ttool.h"
#include "ui/Wizard.h"
#include "ui_tests.h"

namespace dorvane::ui::test {

namespace {

namespace fs = std::filesystem;

QWidget* Focused() {
    return QApplication::focusWidget();
}

// Presses Tab until target has the focus; false when a whole round never reached it.
bool TabTo(QWidget* target) {
    for (int i = 0; i < 60 && Focused() != target; ++i)
        QTest::keyClick(Focused(), Qt::Key_Tab);
    return Focused() == target;
}

// Every widget Tab reaches in one round from the focused one.
QList<QWidget*> TabRound() {
    QList<QWidget*> seen;
    QWidget* first = Focused();
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(Focused(), Qt::Key_Tab);
        if (Focused() == first) break;
        seen << Focused();
    }
    return seen;
}

struct ActiveRig : Rig {
    ActiveRig() {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) QTest::qFail("no active window", __FILE__, __LINE__);
        window->TargetBox()->setFocus();
    }
};

class KeyboardTest final : public QObject {
    Q_OBJECT
  private slots:
    void scanAndRecoverByKeyboard() {
        ActiveRig rig;
        Ttool& w = *rig.window;
        // Start Scan: reached with Tab, pressed with Return.
        QVERIFY(TabTo(w.ScanButton()));
        QTest::keyClick(Focused(), Qt::Key_Return);
        QCOMPARE(w.ScanButton()->State(), int{kStepResults});
        QVERIFY(rig.session.catalogue.Count() >= 3);

        // The list: arrows walk the rows, Space checks, Tab leaves for the target box.
        QVERIFY(TabTo(w.List()));
        const std::string name = "R\xc3\xa9sum\xc3\xa9 2024 (final version).txt";
        const int row = rig.RowOf(name);
        QVERIFY(row >= 0);
        QTest::keyClick(Focused(), Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(Focused(), Qt::Key_Down);
        QCOMPARE(w.List()->FocusedRow(), std::optional<int>(row));
        QTest::keyClick(Focused(), Qt::Key_Space);
        QCOMPARE(w.Model()->index(row, 0).data(Qt::CheckStateRole).toInt(), int{Qt::Checked});
        QTest::keyClick(Focused(), Qt::Key_Tab);
        QCOMPARE(Focused(), static_cast<QWidget*>(w.TargetBox()));

        const fs::path out = rig.dir.path() / "by keys";
        fs::create_directories(out);
        QTest::keyClick(Focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Focused(), QString::fromStdString(out.string()));
        QVERIFY(TabTo(w.RecoverButton()));
        QTest::keyClick(Focused(), Qt::Key_Space);
        QCOMPARE(w.RecoverButton()->State(), int{kStepNormal});
        fs::path written;
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.path().filename() == name) written = e.path();
        QVERIFY2(!written.empty(), "the checked file was not written");
        QCOMPARE(dorvane::test::FileSha256Hex(written), ManifestHashes("demo.manifest.tsv").at(name));
    }

    // One round of Tab from the target box passes every part of the window once.
    void tabOrder() {
        ActiveRig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        w.TargetBox()->setFocus();
        const QList<QWidget*> round = TabRound();
        const QList<QWidget*> wanted = {w.ScanButton(),
                                        w.RecoverButton(),
                                        w.Links()->Link(kLinkFilter),
                                        w.Links()->Link(kLinkCleanDrive),
                                        w.Navigation()->currentWidget(),
                                        w.List()};
        for (QWidget* part : wanted) {
            QVERIFY2(round.count(part) == 1, qPrintable(part->objectName() + part->accessibleName()));
        }
        // In the order of the window: header, links, trees, list, then the target box again.
        QVERIFY(round.indexOf(w.ScanButton()) < round.indexOf(w.Links()->Link(kLinkFilter)));
        QVERIFY(round.indexOf(w.Links()->Link(kLinkCleanDrive)) <
                round.indexOf(w.Navigation()->currentWidget()));
        QVERIFY(round.indexOf(w.Navigation()->currentWidget()) < round.indexOf(w.List()));
        // Nothing disabled is on the way: during no scan the Stop button is not.
        QVERIFY(!round.contains(static_cast<QWidget*>(w.Status()->StopButton())));
    }

    // Enter and Space on a link open its dialog; Esc closes each dialog.
    void linksAndEsc() {
        ActiveRig rig;
        Ttool& w = *rig.window;
        DialogHooks dialogs(w, rig.session);
        // About: a window of its own, closed by Esc.
        QVERIFY(TabTo(w.Links()->Link(kLinkAbout)));
        QTest::keyClick(Focused(), Qt::Key_Return);
        QVERIFY(dialogs.Splash() && dialogs.Splash()->isVisible());
        QTest::keyClick(dialogs.Splash(), Qt::Key_Escape);
        QVERIFY(!dialogs.Splash()->isVisible());
        w.activateWindow();

        // The modal ones: Esc to whatever opened.
        for (const int link : {kLinkFilter, kLinkWizard, kLinkSettings}) {
            bool closed = false;
            QTimer::singleShot(300, [&] {
                QWidget* open = link == kLinkSettings ? static_cast<QWidget*>(dialogs.Settings())
                                                      : QApplication::activeModalWidget();
                if (!open || !open->isVisible()) return;
                QTest::keyClick(open, Qt::Key_Escape);
                closed = !open->isVisible();
            });
            QTest::keyClick(w.Links()->Link(link), Qt::Key_Space);
            QTRY_VERIFY2(closed, qPrintable(w.Links()->Link(link)->text()));
        }
    }

    // A screen reader meets every control of the window by a name, the drawn ones by
    // their names.
    void accessibleNames() {
        ActiveRig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (!c->isVisibleTo(&w) || !(c->focusPolicy() & Qt::TabFocus) || c->focusProxy()) continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(QString::fromLatin1(c->metaObject()->className()) + " " + c->objectName()));
        }
        QAccessibleInterface* scan = QAccessible::queryAccessibleInterface(w.ScanButton());
        QCOMPARE(scan->text(QAccessible::Name), QStringLiteral("Start Scan"));
        QCOMPARE(scan->text(QAccessible::Description), QStringLiteral("Step 1"));
        QAccessibleInterface* about = QAccessible::queryAccessibleInterface(w.Links()->Link(kLinkAbout));
        QCOMPARE(about->text(QAccessible::Name), QStringLiteral("ABOUT"));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.List()->SelectAllBox())->text(QAccessible::Name),
                 QStringLiteral("Select All Files"));

        // A step button in its disabled picture takes no focus.
        QAccessibleInterface* recover = QAccessible::queryAccessibleInterface(w.RecoverButton());
        QVERIFY(recover);
        w.RecoverButton()->SetState(kStepDisabled);
        QCOMPARE(w.RecoverButton()->focusPolicy(), Qt::NoFocus);
    }
};

} // namespace

QObject* MakeKeyboardTest() {
    return new KeyboardTest;
}

} // namespace dorvane::ui::test

#include "keyboard_test.moc"
