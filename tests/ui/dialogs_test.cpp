// The dialogs over the main window and the real engine: settings read back by a scan,
// the filter with its link, the wizard's road to a scan, the summaries, the exit
// reminder, the splash and About window.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "TestAsker.h"
#include "WindowPicture.h"
#include "app/Session.h"
#include "app/SummaryTexts.h"
#include "base/MessageIds.h"
#include "base/Texts.h"
#include "support/Sha256.h"
#include "support/TempDir.h"
#include "ui/CleanDrive.h"
#include "ui/DialogHooks.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/FilterForm.h"
#include "ui/LinkBar.h"
#include "ui/RecoverSummary.h"
#include "ui/Reminder.h"
#include "ui/ScanSummary.h"
#include "ui/SendProgress.h"
#include "ui/SettingsDialog.h"
#include "ui/Splash.h"
#include "ui/StatePictureButton.h"
#include "ui/StatusPanel.h"
#include "ui/Ttool.h"
#include "ui/Wizard.h"
#include "ui_tests.h"

namespace dorvane::ui::test {

namespace {

using dorvane::test::FixtureImage;
using dorvane::test::TempDir;

// The window over the demo image with its dialogs, settings in a folder of its own.
struct DialogRig {
    // Builds the window over the decompressed demo image alone, with device drives off and
    // settings stored under the rig's own folder. asker.yes is false, so every yes/no question is
    // answered No unless a test changes it.
    DialogRig() {
        image = FixtureImage("demo.img", dir.path());
        // QTest::qFail only marks the current test failed and returns, so construction goes on
        // with an empty image path.
        if (image.empty()) QTest::qFail("fixture demo.img.xz is missing", __FILE__, __LINE__);
        session.driveSources.Devices = false;
        session.driveSources.Images = {image};
        TtoolOptions o;
        o.store = SettingsStore(dir.path() / "Dorvane.reg", (dir.path() / "docs").string());
        window = std::make_unique<Ttool>(session, o);
        asker.yes = false;
        window->SetAsker(&asker);
        // The demo image is checked as a drive, which later tests rely on, such as the wizard's
        // drive page having its Next button enabled.
        window->CheckImages({image});
        dialogs = std::make_unique<DialogHooks>(*window, session);
        window->show();
    }
    // Destroys the hooks before the window they were built over. The session, asker and folder
    // outlive both, and the folder with the decompressed image is removed last.
    ~DialogRig() {
        dialogs.reset();
        window.reset();
    }
    // True if any status panel line contains part, not only if it equals it.
    bool LogHas(const QString& part) const {
        for (int i = 0; i < window->Status()->LineCount(); ++i)
            if (window->Status()->Line(i).contains(part)) return true;
        return false;
    }
    // Reads back what the store saved. This can differ from session.settings, which a wizard or
    // reminder scan changes for that one run.
    TProgramSettings Stored() const {
        TProgramSettings s;
        window->Store().LoadSettings(s);
        return s;
    }
    // Emits the link bar's Activated signal as a click on that link would, without needing the
    // link's position on screen.
    void ClickLink(int id) { emit window->Links()->Activated(id); }

    TempDir dir;
    std::string image;
    Session session;
    TestAsker asker;
    std::unique_ptr<Ttool> window;
    std::unique_ptr<DialogHooks> dialogs;
};

// Finds a descendant by object name; a missing one prints a warning naming it and gives nullptr.
template <class T>
T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qWarning("no child %s", name);
    return c;
}

// Clicks 4 pixels in from the left edge at half height, instead of the widget centre that QTest
// picks by default.
void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
}

// Runs body once the next modal dialog's loop is turning.
void WhenModal(std::function<void()> body) {
    // A zero-delay single shot fires on the next turn of the event loop. When the caller opens a
    // modal dialog right after, that turn is the dialog's own loop. The body thus runs with the
    // dialog up, and it must close the dialog, or the call that opened it does not return.
    QTimer::singleShot(0, std::move(body));
}

class DialogsTest final : public QObject {
    Q_OBJECT
  private slots:
    void settingsRulesAndOk() {
        DialogRig rig;
        // The settings dialog stays open after the link call returns, so it is driven directly,
        // without WhenModal.
        rig.ClickLink(kLinkSettings);
        TfmSettings* d = rig.dialogs->Settings();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("Dorvane - Settings"));
        auto* deep = Child<QCheckBox>(d, "DeepScanHTMLCheckBox");
        auto* raw = Child<QCheckBox>(d, "RAWscanHTMLCheckBox");
        auto* smart = Child<QCheckBox>(d, "ContentHTMLCheckBox");
        auto* mode = Child<QLabel>(d, "lScanMode");
        auto* types = Child<QScrollArea>(d, "TypeList");
        // A fresh settings folder starts on the default scan, and the RAW box is usable only while
        // DeepScan is on.
        QCOMPARE(mode->text(), QStringLiteral("Using: DefaultScan"));
        QVERIFY(!raw->isEnabled());

        // Each box is clicked with its own page shown: SmartScan and the type list are on page 2,
        // DeepScan and RAW on page 1.
        d->Pages()->setCurrentIndex(2);
        Click(smart);
        QVERIFY(types->isEnabled());
        QCOMPARE(mode->text(), QStringLiteral("Using: SmartScan"));
        d->Pages()->setCurrentIndex(1);
        // DeepScan and SmartScan exclude each other: DeepScan on clears SmartScan and locks the
        // type list.
        Click(deep);
        QVERIFY(!smart->isChecked());
        QVERIFY(!types->isEnabled());
        QCOMPARE(mode->text(), QStringLiteral("Using: DeepScan"));
        Click(raw);
        QCOMPARE(mode->text(), QStringLiteral("Using: RawScan"));
        // DeepScan off also clears and disables RAW, which returns the mode to default.
        Click(deep);
        QVERIFY(!raw->isChecked() && !raw->isEnabled());
        QCOMPARE(mode->text(), QStringLiteral("Using: DefaultScan"));

        // One JPG box off takes its group, summary and "all" boxes with it.
        d->Pages()->setCurrentIndex(2);
        // SmartScan on again, so the type boxes can be clicked.
        Click(smart);
        auto* jpg = Child<QCheckBox>(d, "chkJpg");
        auto* allImages = Child<QCheckBox>(d, "chkAllImages");
        auto* pictures = Child<QCheckBox>(d, "chkPictures");
        auto* all = Child<QCheckBox>(d, "chkAll");
        // First start: no type chosen yet.
        QVERIFY(!all->isChecked() && !jpg->isChecked());
        // The "all" box checks every type box, JPG and PDF among them.
        Click(all);
        QVERIFY(jpg->isChecked() && Child<QCheckBox>(d, "chkPdf")->isChecked());
        types->ensureWidgetVisible(jpg);
        Click(jpg);
        QVERIFY(!jpg->isChecked() && !allImages->isChecked() && !pictures->isChecked() && !all->isChecked());
        // JPG back on completes its group again, so the group, category and "all" boxes return.
        Click(jpg);
        QVERIFY(allImages->isChecked() && pictures->isChecked() && all->isChecked());
        // Only pictures: "all" off, then the category on.
        types->ensureWidgetVisible(all);
        Click(all);
        QVERIFY(!Child<QCheckBox>(d, "chkPdf")->isChecked());
        Click(pictures);
        QVERIFY(jpg->isChecked() && allImages->isChecked() && !all->isChecked());

        // OK stores the settings and hides the dialog.
        QTest::mouseClick(Child<QPushButton>(d, "tbSet"), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        const TProgramSettings stored = rig.Stored();
        QVERIFY(stored.smartScan && !stored.deepScan && !stored.rawScan);
        // 0x3E sets bits 1 to 5 (2 + 4 + 8 + 16 + 32 = 62) and leaves bit 0 clear. This is the
        // mask stored for the picture category alone.
        QCOMPARE(stored.smartTypeMask, 0x3E);

        // The scan reads what the dialog stored.
        rig.window->StartScan();
        // StartScan returns only after the scan ends, so the log is checked at once, without a
        // QTRY wait.
        QVERIFY(rig.LogHas(QStringLiteral("Using SmartScan: All Supported Image Types")));
    }

    void settingsCancelReloads() {
        DialogRig rig;
        rig.ClickLink(kLinkSettings);
        TfmSettings* d = rig.dialogs->Settings();
        auto* keep = Child<QCheckBox>(d, "KeepFolderHTMLCheckBox");
        auto* update = Child<QCheckBox>(d, "UpdateHTMLCheckBox");
        auto* period = Child<QComboBox>(d, "UpdatePeriod");
        // In a fresh settings folder both boxes start checked, and the period box is enabled only
        // while the update box is checked.
        QVERIFY(keep->isChecked());
        QVERIFY(update->isChecked() && period->isEnabled());
        Click(keep);
        Click(update);
        QVERIFY(!period->isEnabled());
        // Cancel hides the dialog without storing anything. The next open shows the stored values
        // again, which undoes both clicks.
        QTest::mouseClick(Child<QPushButton>(d, "tbCancel"), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        rig.ClickLink(kLinkSettings);
        QCOMPARE(rig.dialogs->Settings(), d); // kept between uses
        QVERIFY(keep->isChecked());
        QVERIFY(update->isChecked() && period->isEnabled());
        // Hints stay 20 seconds and come without delay.
        auto* log = Child<QCheckBox>(d, "LogHTMLCheckBox");
        QCOMPARE(log->toolTip(), QStringLiteral("Help us to make our products better!"));
        QCOMPARE(log->toolTipDuration(), 20000);
        QCOMPARE(log->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, log), 0);
        // The test link is for admin mode only.
        QVERIFY(!Child<QLabel>(d, "ltest")->isVisible());
        // Monthly checks store 3.
        period->setCurrentIndex(2);
        // Index 2 of the period box is stored as 3, so the stored value is not the row index.
        QTest::mouseClick(Child<QPushButton>(d, "tbSet"), Qt::LeftButton);
        QCOMPARE(rig.Stored().updateCheckPeriod, 3);
    }

    // Pressing OK while a scan runs leaves the dialog open and the settings untouched. Once the
    // scan is over, the same OK applies them.
    void settingsOkWaitsForTheScan() {
        DialogRig rig;
        rig.ClickLink(kLinkSettings);
        TfmSettings* d = rig.dialogs->Settings();
        Click(Child<QCheckBox>(d, "DeepScanHTMLCheckBox"));
        bool stayedOpen = false;
        // Wraps the session's message pump so that the OK click happens inside the running scan,
        // on the first pump call while the dialog shows.
        auto pump = rig.session.processMessages;
        rig.session.processMessages = [&] {
            if (!stayedOpen && d->isVisible()) {
                QTest::mouseClick(Child<QPushButton>(d, "tbSet"), Qt::LeftButton);
                // True only if the click left the dialog open and DeepScan not yet applied to the
                // session.
                stayedOpen = d->isVisible() && !rig.session.settings.deepScan;
            }
            // The original pump still runs, so the scan's own event handling goes on.
            pump();
        };
        rig.window->StartScan();
        QVERIFY(stayedOpen);
        QVERIFY(!rig.Stored().deepScan);
        rig.session.processMessages = pump;
        // With the scan over and the original pump back, OK now stores DeepScan.
        QTest::mouseClick(Child<QPushButton>(d, "tbSet"), Qt::LeftButton);
        QVERIFY(rig.Stored().deepScan);
    }

    void filterSetAndClear() {
        DialogRig rig;
        Ttool& w = *rig.window;
        w.StartScan();
        // The unfiltered row count, compared with the count after Clear; the demo image must give
        // at least 3 rows.
        const int everything = w.Model()->rowCount();
        QVERIFY(everything >= 3);
        // The link text shows whether a filter is on.
        QCOMPARE(w.Links()->Link(kLinkFilter)->text(), QStringLiteral("FILTER"));
        bool placed = false, red = false;
        // Runs inside the filter dialog's modal loop, which the link click below opens. A QVERIFY
        // here only leaves the lambda, so results the test needs are carried out in flags.
        WhenModal([&] {
            T_filterForm* f = rig.dialogs->Filter();
            // The dialog opens 300 pixels right of and 130 below the window's top-left corner.
            placed = f->pos() == w.geometry().topLeft() + QPoint(300, 130);
            auto* name = Child<QLineEdit>(f, "NameAdvEdit");
            QVERIFY(!name->isEnabled());
            Click(Child<QCheckBox>(f, "NameHTMLCheckBox"));
            QVERIFY(name->isEnabled());
            // The name "summer" is what narrows the list to one row below.
            name->setText(QStringLiteral("summer"));
            Click(Child<QCheckBox>(f, "DateHTMLCheckBox"));
            auto* from = Child<QLineEdit>(f, "FromDateDBAdvSpinEdit");
            from->clear();
            // The date 1979-12-31, typed into the cleared field, must turn its text red; the flag
            // carries the result out.
            QTest::keyClicks(from, QStringLiteral("1979-12-31"));
            red = from->palette().color(QPalette::Text) == QColor(Qt::red);
            Click(Child<QCheckBox>(f, "DateHTMLCheckBox")); // the date test off again
            // Return accepts the dialog, which leaves a name-only filter in force.
            QTest::keyClick(f, Qt::Key_Return);
        });
        rig.ClickLink(kLinkFilter);
        QVERIFY(placed);
        QVERIFY(red);
        QVERIFY(w.Filter().NameOn && !w.Filter().DateOn);
        // QTRY_COMPARE keeps the event loop running until the link text is updated.
        QTRY_COMPARE(w.Links()->Link(kLinkFilter)->text(), QStringLiteral("FILTER ON"));
        // Exactly one demo row passes the name filter.
        QCOMPARE(w.Model()->rowCount(), 1);

        // Cancel keeps the filter; Clear removes it and the whole list comes back.
        WhenModal([&] { QTest::keyClick(rig.dialogs->Filter(), Qt::Key_Escape); });
        rig.ClickLink(kLinkFilter);
        QVERIFY(w.Filter().On());
        WhenModal([&] {
            T_filterForm* f = rig.dialogs->Filter();
            // Reopened, the dialog shows the filter in force, so the name field still reads
            // "summer".
            QCOMPARE(Child<QLineEdit>(f, "NameAdvEdit")->text(), QStringLiteral("summer"));
            QTest::mouseClick(Child<QPushButton>(f, "tbClear"), Qt::LeftButton);
        });
        rig.ClickLink(kLinkFilter);
        QVERIFY(!w.Filter().On());
        QTRY_COMPARE(w.Links()->Link(kLinkFilter)->text(), QStringLiteral("FILTER"));
        QCOMPARE(w.Model()->rowCount(), everything);
    }

    void wizardToSmartScan() {
        DialogRig rig;
        Ttool& w = *rig.window;
        // Session settings before the wizard; the stored settings after the scan are compared with
        // them.
        const TProgramSettings before = rig.session.settings;
        QStringList seen;
        WhenModal([&] {
            TfmWizard* z = rig.dialogs->Wizard();
            QVERIFY(z);
            // Back is disabled on the welcome page, the first one.
            QVERIFY(!z->BackButton()->isEnabled());
            z->GoNext();
            QCOMPARE(z->Page(), WizardPage::Reason);
            // Next stays disabled until a reason is chosen.
            QVERIFY(!z->NextButton()->isEnabled());
            Click(Child<QRadioButton>(z, "rbReasonFmt"));
            z->GoNext();
            // The "formatted" reason leads to the format page; "deleted" skips it, as the next
            // steps show.
            QCOMPARE(z->Page(), WizardPage::Format);
            z->GoBack();
            Click(Child<QRadioButton>(z, "rbReasonDel"));
            z->GoNext();
            QCOMPARE(z->Page(), WizardPage::Data); // no format page after "deleted"
            z->GoBack();
            QCOMPARE(z->Page(), WizardPage::Reason);
            z->GoNext();
            Click(Child<QRadioButton>(z, "rbDataPictures"));
            z->GoNext();
            Click(Child<QRadioButton>(z, "rbPerfBalance"));
            z->GoNext();
            QCOMPARE(z->Page(), WizardPage::SelectDrives);
            QVERIFY(z->NextButton()->isEnabled()); // the demo drive is checked
            z->GoNext();
            QCOMPARE(z->Page(), WizardPage::Finish);
            // The finish page's labels are read inside the dialog and compared after it closes.
            seen << z->NextButton()->text() << Child<QRadioButton>(z, "rbBestChoice")->text()
                 << Child<QRadioButton>(z, "rbGoodChoice")->text();
            // On the finish page Next reads "Finish", and clicking it accepts the wizard.
            QTest::mouseClick(z->NextButton(), Qt::LeftButton);
        });
        rig.ClickLink(kLinkWizard);
        QCOMPARE(seen, (QStringList{QStringLiteral("Finish"), QStringLiteral("Best Choice: SmartScan"),
                                    QStringLiteral("Good Choice: Default Scan")}));
        // The scan starts from the delayed-action timer with what the wizard stored ...
        QTRY_VERIFY_WITH_TIMEOUT(rig.LogHas(QStringLiteral("Using SmartScan: All Supported Image Types")),
                                 8000);
        // Waits for the scan to end before the settings are read back.
        QTRY_VERIFY(!w.Busy());
        // ... and the settings from before come back afterwards.
        QVERIFY(!rig.session.settings.smartScan);
        QCOMPARE(rig.Stored().smartScan, before.smartScan);
        QCOMPARE(rig.Stored().smartTypeMask, before.smartTypeMask);
    }

    // For deleted files of all kinds with speed first, the finish page offers only Default Scan,
    // and the second choice is hidden.
    void wizardOnlyDefaultScan() {
        DialogRig rig;
        bool goodHidden = false;
        QString best;
        WhenModal([&] {
            TfmWizard* z = rig.dialogs->Wizard();
            z->GoNext();
            Click(Child<QRadioButton>(z, "rbReasonDel"));
            z->GoNext();
            Click(Child<QRadioButton>(z, "rbDataAll"));
            z->GoNext();
            Click(Child<QRadioButton>(z, "rbPerfSpeed"));
            z->GoNext();
            // The second step passes the drive page and reaches the finish page.
            z->GoNext();
            best = Child<QRadioButton>(z, "rbBestChoice")->text();
            goodHidden = !Child<QRadioButton>(z, "rbGoodChoice")->isVisible();
            // reject cancels the wizard, so RunWizard returns false.
            z->reject();
        });
        QVERIFY(!rig.dialogs->RunWizard(false));
        QCOMPARE(best, QStringLiteral("Best Choice: Default Scan"));
        QVERIFY(goodHidden);
    }

    void wizardForFolders() {
        DialogRig rig;
        // Queued folders turn the wizard into a folder recovery: the welcome box is hidden, the
        // reason is fixed to "deleted" and "formatted" is disabled.
        rig.session.queuedFolders = {"c:\\Photos\\", "Z:\\Work\\"};
        // Every drive is unchecked first, so a selected drive 0 afterwards comes from the wizard.
        for (auto& d : rig.session.drives)
            d.Selected = 0;
        bool reasonFixed = false, welcomeHidden = false, driveChecked = false;
        WhenModal([&] {
            TfmWizard* z = rig.dialogs->Wizard();
            welcomeHidden = !Child<QCheckBox>(z, "WizardHTMLCheckBox")->isVisible();
            z->GoNext();
            reasonFixed = Child<QRadioButton>(z, "rbReasonDel")->isChecked() &&
                          !Child<QRadioButton>(z, "rbReasonFmt")->isEnabled();
            // Read once the wizard has passed its welcome page.
            driveChecked = rig.session.drives.at(0).Selected == 1;
            z->reject();
        });
        QVERIFY(!rig.dialogs->RunWizard(false));
        QVERIFY(welcomeHidden);
        QVERIFY(reasonFixed);
        QVERIFY(driveChecked);
    }

    void wizardWelcomeBoxSavedAtOnce() {
        DialogRig rig;
        // A fresh store has launchWizard off.
        QVERIFY(!rig.Stored().launchWizard);
        WhenModal([&] {
            auto* box = Child<QCheckBox>(rig.dialogs->Wizard(), "WizardHTMLCheckBox");
            QVERIFY(box->isChecked()); // "wizard" is off
            // Unchecking the box turns launchWizard on, so the box reads the opposite of the
            // stored value.
            Click(box);
            rig.dialogs->Wizard()->reject();
        });
        QVERIFY(!rig.dialogs->RunWizard(false));
        // The box is stored even though the wizard was cancelled; the wizard's scan choices are
        // not.
        QVERIFY(rig.Stored().launchWizard);
        QVERIFY(!rig.Stored().smartScan);
    }

    void wizardWelcomePageDrawn() {
        DialogRig rig;
        WhenModal([&] {
            TfmWizard* z = rig.dialogs->Wizard();
            QCOMPARE(Child<QLabel>(z, "lWelcome")->text(), QStringLiteral("Welcome to the Dorvane Wizard"));
            QCOMPARE(
                Child<QLabel>(z, "lIntro")->text(),
                QStringLiteral("This Wizard will help you configure the scan to better fit your needs."));
            // The steps to come, in the order the pages ask them.
            const QStringList steps{QStringLiteral("What happened to the lost files?"),
                                    QStringLiteral("What type of files do you want to recover?"),
                                    QStringLiteral("Scan performance tuning"),
                                    QStringLiteral("Select the drives to scan"),
                                    QStringLiteral("Ready to go!")};
            for (int i = 0; i < steps.size(); ++i) {
                // The labels lStep1 to lStep5 carry the steps in order. The name is built as
                // Latin-1 because Child takes a char pointer.
                auto* step = Child<QLabel>(z, QStringLiteral("lStep%1").arg(i + 1).toLatin1().constData());
                QVERIFY(step && step->isVisible());
                QCOMPARE(step->text(), steps[i]);
            }
            z->reject();
        });
        // The result is not checked; this test is only about the welcome page.
        rig.dialogs->RunWizard(false);
    }

    // Every window of one size keeps the platform from adding its default title-bar
    // buttons, maximise among them.
    void fixedWindowsOfferNoMaximise() {
        DialogRig rig;
        Ttool& w = *rig.window;
        QStringList checked;
        // Each window must be fixed in size, have no maximise hint, and carry a customised or
        // frameless frame. Its name is added only after every check passes, so the count of 6 at
        // the end proves every window passed.
        const auto check = [&](QWidget* d) {
            QVERIFY(d && d->isVisible());
            QCOMPARE(d->minimumSize(), d->maximumSize());
            const Qt::WindowFlags f = d->windowFlags();
            QVERIFY2(!f.testFlag(Qt::WindowMaximizeButtonHint), qPrintable(d->objectName()));
            QVERIFY2(f.testFlag(Qt::CustomizeWindowHint) || f.testFlag(Qt::FramelessWindowHint),
                     qPrintable(d->objectName()));
            checked << d->objectName();
        };
        WhenModal([&] {
            check(rig.dialogs->Reminder());
            rig.dialogs->Reminder()->close();
        });
        // AskReminder opens the exit reminder modally; the WhenModal body checks and closes it.
        rig.dialogs->AskReminder();
        rig.ClickLink(kLinkAbout);
        check(rig.dialogs->Splash());
        // The About splash is not modal, so it is checked after the link returns and then hidden
        // by hand.
        rig.dialogs->Splash()->hide();
        // A send-progress window made directly, not through the hooks.
        TfmSendProgress progress(rig.session.texts);
        progress.show();
        check(&progress);
        w.StartScan();
        // A finished scan opens its summary.
        check(rig.dialogs->ScanSummary());
        rig.dialogs->ScanSummary()->close();
        WhenModal([&] {
            check(rig.dialogs->Filter());
            rig.dialogs->Filter()->reject();
        });
        rig.ClickLink(kLinkFilter);
        // A no-op replaces folder opening, so that nothing outside the test is launched.
        rig.dialogs->openFolder = [](const QString&) {};
        // One written file, so a summary appears; zero would show none.
        rig.dialogs->ShowRecoverySummary(1);
        check(rig.dialogs->RecoverySummary());
        QCOMPARE(checked.size(), 6);
    }

    void summaries() {
        DialogRig rig;
        Ttool& w = *rig.window;
        QStringList opened;
        // Collects each folder the recovery summary asks to open.
        rig.dialogs->openFolder = [&](const QString& f) { opened << f; };
        w.StartScan();
        TfmScanSummary* scan = rig.dialogs->ScanSummary();
        QVERIFY(scan && scan->isVisible());
        // The scan summary has no window frame.
        QVERIFY(scan->windowFlags().testFlag(Qt::FramelessWindowHint));
        const auto count = static_cast<qlonglong>(rig.session.catalogue.Count());
        QCOMPARE(Child<QLabel>(scan, "lCount")->text(), QString::number(count));
        QCOMPARE(Child<QLabel>(scan, "lFiles")->text(), QStringLiteral("deleted files"));
        QVERIFY(Child<QLabel>(scan, "lInfo")
                    ->text()
                    .startsWith(QStringLiteral("Successfully found <b>%1</b> files.").arg(count)));
        // tbSelect closes the summary, and QTRY runs the event loop until the hooks no longer hold
        // it.
        QTest::mouseClick(Child<QAbstractButton>(scan, "tbSelect"), Qt::LeftButton);
        QTRY_VERIFY(!rig.dialogs->ScanSummary());

        // One file: the singular word.
        ScanSummaryCounts one;
        one.total = one.misc = 1;
        // Made directly from counts with total and misc both 1.
        auto* single = new TfmScanSummary(w, rig.session.texts, one);
        QCOMPARE(Child<QLabel>(single, "lFiles")->text(), QStringLiteral("deleted file"));
        single->close();

        // A recovery that wrote nothing shows no summary; one that wrote a file does.
        rig.dialogs->ShowRecoverySummary(0);
        QVERIFY(!rig.dialogs->RecoverySummary());
        // Exactly one file selected: every row cleared, then the first row's record checked.
        rig.session.catalogue.SelectAll(false);
        FileInfo* f = rig.session.catalogue.RowRecord(0);
        QVERIFY(f);
        f->Selected = 1;
        // The output folder lies under the rig's temporary folder and is created before recovery.
        const QString out = QString::fromStdString((rig.dir.path() / "out").string());
        std::filesystem::create_directories(out.toStdString());
        // The target box names the folder that the recovery writes into.
        w.TargetBox()->setText(out);
        w.StartRecovery();
        TfmRecoverSummary* rec = rig.dialogs->RecoverySummary();
        QVERIFY(rec && rec->isVisible());
        QCOMPARE(Child<QLabel>(rec, "lCount")->text(), QStringLiteral("1"));
        QCOMPARE(Child<QLabel>(rec, "lFiles")->text(), QStringLiteral("selected file"));
        // With no raw streams the raw-stream label is not created at all.
        QVERIFY(!rec->findChild<QLabel*>(QStringLiteral("lRawStreams")));
        // tbView opens the output folder through openFolder, and the summary then closes.
        QTest::mouseClick(Child<QAbstractButton>(rec, "tbView"), Qt::LeftButton);
        QCOMPARE(opened, QStringList{out});
        QTRY_VERIFY(!rig.dialogs->RecoverySummary());

        // Encrypted files kept as raw streams are a run's output too, counted apart.
        rig.dialogs->ShowRecoverySummary(0, 2);
        rec = rig.dialogs->RecoverySummary();
        QVERIFY(rec && rec->isVisible());
        QCOMPARE(Child<QLabel>(rec, "lCount")->text(), QStringLiteral("0"));
        QCOMPARE(Child<QLabel>(rec, "lRawStreams")->text(),
                 QStringLiteral("Encrypted files saved as raw EFS streams (.efsraw): 2"));
        rec->close();
        QTRY_VERIFY(!rig.dialogs->RecoverySummary());
    }

    void reminderAnswers() {
        DialogRig rig;
        Ttool& w = *rig.window;
        // Closed by its title bar: the program stays and nothing starts.
        WhenModal([&] {
            TfmReminder* r = rig.dialogs->Reminder();
            QVERIFY(r);
            QCOMPARE(Child<QLabel>(r, "lnContinueClosing")
                         ->text()
                         .contains(QStringLiteral("Continue Closing Dorvane")),
                     true);
            r->close();
        });
        // Closing the main window asks the reminder first; closing the reminder by its title bar
        // keeps the window open.
        w.close();
        QVERIFY(w.isVisible());
        // 1.5 seconds lets any delayed scan start before the empty catalogue is checked.
        QTest::qWait(1500);
        QCOMPARE(rig.session.catalogue.Count(), std::size_t{0});

        // "Start DeepScan": one DeepScan later, the stored settings untouched.
        const TProgramSettings before = rig.Stored();
        WhenModal([&] {
            // tbDeepScan starts a DeepScan for this run only and keeps the window open.
            QTest::mouseClick(Child<QAbstractButton>(rig.dialogs->Reminder(), "tbDeepScan"), Qt::LeftButton);
        });
        w.close();
        QVERIFY(w.isVisible());
        // The scan starts later, so its end is awaited for up to 8 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(rig.LogHas(QStringLiteral("Scan Complete")), 8000);
        QTRY_VERIFY(!w.Busy());
        QCOMPARE(rig.Stored().deepScan, before.deepScan);
        QCOMPARE(rig.Stored().keepFolderStructure, before.keepFolderStructure);
        // The scan's summary, if one opened, is closed before the next close attempt.
        if (auto* s = rig.dialogs->ScanSummary()) s->close();

        // "Continue Closing" closes.
        WhenModal([&] {
            auto* link = Child<QLabel>(rig.dialogs->Reminder(), "lnContinueClosing");
            // Emitted directly, as a click on the link text would.
            emit link->linkActivated(QStringLiteral("#"));
        });
        w.close();
        // "Continue Closing" lets the window close.
        QVERIFY(!w.isVisible());
    }

    void noReminderWhenDisabled() {
        DialogRig rig;
        // With disableExitPopup set, close goes through at once.
        rig.session.settings.disableExitPopup = true;
        bool shown = false;
        WhenModal([&] {
            if (TfmReminder* r = rig.dialogs->Reminder()) {
                shown = true;
                r->close();
            }
        });
        rig.window->close();
        QVERIFY(!rig.window->isVisible());
        // A short wait lets the queued WhenModal body run; it finds no reminder, so shown stays
        // false.
        QTest::qWait(10);
        QVERIFY(!shown);
    }

    void splashAndAbout() {
        Texts texts;
        TfSplash splash(texts);
        // At start the splash has no close button and shows the build's version.
        splash.ShowAtStart();
        QVERIFY(splash.isVisible());
        QVERIFY(!splash.CloseButton()->isVisible());
        QCOMPARE(Child<QLabel>(&splash, "lVersion")->text(), QStringLiteral("Version " DORVANE_VERSION));
        // Once the main window exists the splash stays at least one more second, then hides within
        // three more.
        splash.MainWindowExists();
        QTest::qWait(1000);
        QVERIFY(splash.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 3000);

        DialogRig rig;
        rig.ClickLink(kLinkAbout);
        // The About link shows the same splash class, with its own title and a close button.
        TfSplash* about = rig.dialogs->Splash();
        QVERIFY(about && about->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("Dorvane - ABOUT"));
        QVERIFY(about->CloseButton()->isVisible());
        QTest::mouseClick(about->CloseButton(), Qt::LeftButton);
        QVERIFY(!about->isVisible());
    }

    void cleanDriveFreeSpace() {
        DialogRig rig;
        rig.asker.yes = true;
        // A clean-drive dialog made directly over the window and session, with the asker answering
        // Yes.
        TfmCleanDrive d(*rig.window, rig.session, &rig.asker);
        d.environment = CleanEnvironment{}; // nothing mounted
        QCOMPARE(d.windowTitle(), QStringLiteral("CLEAN DRIVE"));
        // One entry per drive, plus the prompt entry at index 0.
        QCOMPARE(d.cbSelectDrive()->count(), static_cast<int>(rig.session.drives.size()) + 1);
        QCOMPARE(d.cbSelectDrive()->itemText(0), QStringLiteral("[Please select drive]"));
        QVERIFY(d.cbSelectDrive()->itemText(1).startsWith(QStringLiteral("C:\\ [demo.img DEMO] (")));
        // The erase options stay disabled until a drive is chosen; FREE starts checked.
        QVERIFY(!d.chkEraseAll()->isEnabled() && !d.chkEraseFree()->isEnabled());
        QVERIFY(d.chkEraseFree()->isChecked());

        // Start with no drive chosen only shows a message. Messages are collected in order, so
        // this one is index 0.
        d.tbStartClick();
        QCOMPARE(rig.asker.messages.value(0), QStringLiteral("Please select drive to clean"));
        d.cbSelectDrive()->setCurrentIndex(1);
        QVERIFY(d.chkEraseAll()->isEnabled() && d.chkEraseFree()->isEnabled());
        d.chkEraseAll()->setChecked(true); // checks the free-space box and takes it away
        QVERIFY(d.chkEraseFree()->isChecked() && !d.chkEraseFree()->isEnabled());
        d.chkEraseAll()->setChecked(false);
        d.chkEraseFree()->setChecked(false);
        // With neither option checked, Start shows the second message.
        d.tbStartClick();
        QCOMPARE(rig.asker.messages.value(1), QStringLiteral("Please select erase option (ALL or FREE)"));

        // Hash of the image before cleaning, to prove that the free-space wipe wrote into it.
        const QString before = QString::fromStdString(dorvane::test::FileSha256Hex(rig.image));
        d.chkEraseFree()->setChecked(true);
        // With FREE on, Start asks for confirmation, and the Yes answer starts a clean that runs
        // after the call returns.
        d.tbStartClick();
        QCOMPARE(rig.asker.questions.last(),
                 QStringLiteral("Are you sure you want to secure erase FREE space on selected drive?"));
        QVERIFY(d.Running());
        QCOMPARE(d.StartButton()->text(), QStringLiteral("Stop Cleaning"));
        QVERIFY(!d.cbSelectDrive()->isEnabled() && !d.chkEraseFree()->isEnabled());
        // Waits up to 30 seconds for the clean to end.
        QTRY_VERIFY_WITH_TIMEOUT(!d.Running(), 30000);
        QCOMPARE(rig.asker.messages.value(2),
                 QStringLiteral("The Free Space on Drive C has been securely cleaned."));
        QVERIFY(d.MessageLine()->text().isEmpty());
        QCOMPARE(d.StartButton()->text(), QStringLiteral("Start Cleaning"));
        QVERIFY(!d.ProgressBar()->isVisible() && d.cbSelectDrive()->isEnabled() &&
                d.chkEraseFree()->isEnabled());
        // The image file changed, so free space was written.
        QVERIFY(QString::fromStdString(dorvane::test::FileSha256Hex(rig.image)) != before);
    }

    void cleanDriveRefusesAReadOnlyImageBeforeStarting() {
        DialogRig rig;
        rig.asker.yes = true;
        // The image becomes read-only for its owner before the dialog is made.
        std::filesystem::permissions(rig.image, std::filesystem::perms::owner_read);
        TfmCleanDrive d(*rig.window, rig.session, &rig.asker);
        d.environment = CleanEnvironment{};
        d.cbSelectDrive()->setCurrentIndex(1);
        d.chkEraseAll()->setChecked(true);
        d.tbStartClick();
        QVERIFY(!d.Running());
        // The refusal comes as a message mentioning read-only, and no clean starts.
        QVERIFY(rig.asker.messages.value(0).contains(QStringLiteral("read-only")));
        std::filesystem::permissions(rig.image, std::filesystem::perms::owner_all);
    }

    void sendProgress() {
        Texts texts;
        TfmSendProgress p(texts);
        QCOMPARE(p.windowTitle(), QStringLiteral(" Please wait ..."));
        QCOMPARE(p.Status(), QStringLiteral("Sending bug report to Velloran"));
        // The Downloaded message is filled with "5 Kb".
        p.SetStatus(QString::fromStdString(texts.Msg(msg::Downloaded, "5 Kb")));
        QCOMPARE(p.Status(), QStringLiteral("Downloaded: 5 Kb"));
        // The window offers no close button.
        QVERIFY(!p.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    }
};

} // namespace

// Returns a new test object that the caller owns.
QObject* MakeDialogsTest() {
    return new DialogsTest;
}

// Opens each dialog in turn over the demo image and saves a PNG of it into folder. Returns 0 when
// every picture saved, and 1 otherwise.
int TakeDialogScreenshots(const QString& folder) {
    DialogRig rig;
    Ttool& w = *rig.window;
    // Pictures need the window on screen; if it is never exposed, the function returns 1 without
    // saving any.
    if (!QTest::qWaitForWindowExposed(w.windowHandle())) return 1;
    bool ok = true;
    const auto save = [&](QWidget* widget, const char* name) {
        // The save runs before ok is tested, so every picture is still attempted after a failure.
        ok = SaveWindowPicture(*widget, folder + QLatin1Char('/') + QLatin1String(name)) && ok;
    };

    rig.ClickLink(kLinkSettings);
    TfmSettings* settings = rig.dialogs->Settings();
    save(settings, "settings-general.png");
    settings->Pages()->setCurrentIndex(2);
    Click(Child<QCheckBox>(settings, "ContentHTMLCheckBox"));
    Click(Child<QCheckBox>(settings, "chkAll"));
    save(settings, "settings-smartscan.png");
    // reject closes the settings dialog without storing the choices made for the picture.
    settings->reject();

    WhenModal([&] {
        TfmWizard* z = rig.dialogs->Wizard();
        save(z, "wizard-welcome.png");
        z->GoNext();
        Click(Child<QRadioButton>(z, "rbReasonFmt"));
        z->GoNext();
        Click(Child<QRadioButton>(z, "rbFS_Same"));
        z->GoNext();
        Click(Child<QRadioButton>(z, "rbDataPictures"));
        z->GoNext();
        Click(Child<QRadioButton>(z, "rbPerfBalance"));
        z->GoNext();
        // The second step passes the drive page and reaches the finish page.
        z->GoNext();
        save(z, "wizard-finish.png");
        z->reject();
    });
    rig.dialogs->RunWizard(false);

    w.StartScan();
    // Skipped when the scan opened no summary.
    if (TfmScanSummary* summary = rig.dialogs->ScanSummary()) {
        save(summary, "scan-summary.png");
        summary->close();
    }
    WhenModal([&] {
        T_filterForm* f = rig.dialogs->Filter();
        Click(Child<QCheckBox>(f, "NameHTMLCheckBox"));
        Child<QLineEdit>(f, "NameAdvEdit")->setText(QStringLiteral("holiday"));
        Click(Child<QCheckBox>(f, "OverwrittenHTMLCheckBox"));
        save(f, "filter.png");
        f->reject();
    });
    rig.ClickLink(kLinkFilter);

    rig.dialogs->openFolder = [](const QString&) {};
    // A summary of three written files, for the picture, without running a recovery.
    rig.dialogs->ShowRecoverySummary(3);
    if (TfmRecoverSummary* rec = rig.dialogs->RecoverySummary()) {
        save(rec, "recovery-summary.png");
        rec->close();
    }
    WhenModal([&] {
        save(rig.dialogs->Reminder(), "exit-reminder.png");
        rig.dialogs->Reminder()->close();
    });
    rig.dialogs->AskReminder();
    rig.ClickLink(kLinkAbout);
    save(rig.dialogs->Splash(), "about.png");
    rig.dialogs->Splash()->hide();

    // The clean-drive dialog opened from its link is modal, so it is saved and rejected from
    // inside its loop.
    WhenModal([&] {
        TfmCleanDrive* c = rig.dialogs->CleanDrive();
        c->cbSelectDrive()->setCurrentIndex(1);
        save(c, "clean-drive.png");
        c->reject();
    });
    rig.ClickLink(kLinkCleanDrive);
    return ok ? 0 : 1;
}

} // namespace dorvane::ui::test

#include "dialogs_test.moc"
