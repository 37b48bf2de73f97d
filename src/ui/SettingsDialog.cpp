/*
 * Builds the three-page settings dialog and moves values between it and the session's
 * TProgramSettings. ShowSettings calls Fill, which reloads from the store into session_.settings
 * and sets every control. Scan-mode and SmartScan type boxes go through two models, mode_ and
 * types_: clicks change the model, then ShowScanMode or ShowTypeBoxes push its state back to the
 * boxes. Ok copies every control into the settings, saves all groups and accepts, unless the busy
 * callback reports running work. Box makes each check box, with optional hint and the event filter
 * that shows the scan balloons.
 */
#include "ui/SettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/Session.h"
#include "app/Settings.h"
#include "base/MessageIds.h"
#include "ui/DialogPlacement.h"

namespace dorvane::ui {

namespace {

// Display time in milliseconds for option hints and for the scan balloons.
constexpr int kHintMs = 20'000;
// Width of the HTML table that wraps the balloon text, which bounds its line length.
constexpr int kBalloonWidth = 400;

// Object names of the type boxes by bit, and of the category and summary boxes by group.
constexpr std::array<const char*, kLastTypeBit + 1> kTypeNames = {
    "",        "chkJpg",  "chkBmp", "chkPng", "chkGif", "chkTif", "chkDoc", "chkXls", "chkPpt", "chkDocx",
    "chkXlsx", "chkPptx", "chkOdt", "chkOds", "chkOdp", "chkZip", "chkArj", "chkRar", "chk7z",  "chkPdf"};
// Indexed by group in the order SmartTypeGroups returns them; that function must return no more
// than five groups, matching these arrays and category_ and summary_.
constexpr std::array<const char*, 5> kCategoryNames = {"chkPictures", "chkMSOffice", "chkOpenOffice",
                                                       "chkArchives", "chkOther"};
constexpr std::array<const char*, 5> kSummaryNames = {"chkAllImages", "chkAllMSO", "chkAllOO",
                                                      "chkAllArchives", "chkAllOther"};

// Hints of the options appear at once.
class PromptHints final : public QProxyStyle {
  public:
    // Only the tooltip wake-up delay is changed, to zero; every other hint comes from the base
    // style. The style is set only on boxes that have a hint.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Bold section heading used in the SmartScan type list.
QLabel* Heading(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TfmSettings::TfmSettings(Session& session, const SettingsStore& store, QWidget* mainWindow,
                         std::function<bool()> busy)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowStaysOnTopHint), session_(session), store_(store),
      mainWindow_(mainWindow), busy_(std::move(busy)) {
    // A single style object is shared by every hinted box; it is parented to the dialog so it is
    // deleted with it, because QWidget::setStyle does not take ownership.
    hintStyle_ = new PromptHints;
    hintStyle_->setParent(this);
    setObjectName(QStringLiteral("TfmSettings"));
    setWindowTitle(QString::fromStdString(session_.Msg(msg::SettingsCaption)));
    auto* col = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    // The Build functions fill the member pointers that Fill, ShowScanMode, ShowTypeBoxes and Ok
    // use, so they must run here before any of those.
    tabs_->addTab(BuildGeneral(), QString::fromStdString(session_.Msg(msg::PageGeneral)));
    tabs_->addTab(BuildDeepScan(), QString::fromStdString(session_.Msg(msg::ScanNameDeep)));
    tabs_->addTab(BuildSmartScan(), QString::fromStdString(session_.Msg(msg::ScanNameSmart)));
    col->addWidget(tabs_, 1);

    auto* bottom = new QHBoxLayout;
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameRow = new QHBoxLayout(frame);
    frameRow->setContentsMargins(8, 2, 8, 2);
    scanMode_ = new QLabel(frame);
    scanMode_->setObjectName(QStringLiteral("lScanMode"));
    frameRow->addWidget(scanMode_);
    bottom->addWidget(frame);
    bottom->addStretch(1);
    auto* ok = new QPushButton(QString::fromStdString(session_.Msg(msg::ButtonOk)), this);
    ok->setObjectName(QStringLiteral("tbSet"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromStdString(session_.Msg(msg::ButtonCancel)), this);
    cancel->setObjectName(QStringLiteral("tbCancel"));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    col->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &TfmSettings::Ok);
    // Cancel only rejects: controls reach the settings only in Ok, and the next ShowSettings
    // refills them from the store.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 520);
}

// A hint id of 0 means no tooltip and the default style. Every box gets the dialog as event
// filter, but eventFilter shows balloons only for deep_ and smart_.
QCheckBox* TfmSettings::Box(QWidget* parent, const char* name, int message, int hint) {
    auto* b = new QCheckBox(QString::fromStdString(session_.Msg(message)), parent);
    b->setObjectName(QString::fromLatin1(name));
    if (hint != 0) {
        b->setToolTip(QString::fromStdString(session_.Msg(hint)));
        b->setToolTipDuration(kHintMs);
        b->setStyle(hintStyle_);
    }
    b->installEventFilter(this);
    return b;
}

QWidget* TfmSettings::BuildGeneral() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    auto* updateRow = new QHBoxLayout;
    update_ = Box(page, "UpdateHTMLCheckBox", msg::OptCheckUpdates);
    period_ = new QComboBox(page);
    period_->setObjectName(QStringLiteral("UpdatePeriod"));
    // Combo index 0 to 2 is stored as period 1 to 3; a stored 0 means the update check is off.
    for (int m : {msg::UpdateWeekly, msg::UpdateTwoWeeks, msg::UpdateMonthly})
        period_->addItem(QString::fromStdString(session_.Msg(m)));
    updateRow->addWidget(update_);
    updateRow->addWidget(period_);
    updateRow->addStretch(1);
    col->addLayout(updateRow);
    // setChecked emits toggled only on a change, so Fill also sets the combo's enabled state
    // directly; the same holds for drive_ below.
    connect(update_, &QCheckBox::toggled, period_, &QWidget::setEnabled);
    log_ = Box(page, "LogHTMLCheckBox", msg::OptSendBugReports, msg::HintSendBugReports);
    disablePopup_ = Box(page, "DisablePopupHTMLCheckBox", msg::OptDisableExitPopup);
    wizard_ = Box(page, "WizardHTMLCheckBox", msg::OptLaunchWizard);
    keepFolders_ = Box(page, "KeepFolderHTMLCheckBox", msg::OptKeepFolders);
    timestamps_ = Box(page, "TimeStampHTMLCheckBox", msg::OptRestoreTimestamps);
    optimizeFat_ = Box(page, "OptimizeFatHTMLCheckBox", msg::OptFatOptimization);
    checkType_ = Box(page, "CheckFileTypeHTMLCheckBox", msg::OptCheckFileType);
    zeroSized_ = Box(page, "DetectZeroSizedFilesHTMLCheckBox", msg::OptZeroSizedFiles);
    efs_ = Box(page, "EnableEfsHTMLCheckBox", msg::OptEnableEfs);
    for (QWidget* w :
         {static_cast<QWidget*>(log_), static_cast<QWidget*>(disablePopup_), static_cast<QWidget*>(wizard_),
          static_cast<QWidget*>(keepFolders_), static_cast<QWidget*>(timestamps_),
          static_cast<QWidget*>(optimizeFat_), static_cast<QWidget*>(checkType_),
          static_cast<QWidget*>(zeroSized_), static_cast<QWidget*>(efs_)})
        col->addWidget(w);
    auto* workspace = new QLabel(QString::fromStdString(session_.Msg(msg::OptEfsWorkspace)), page);
    workspace->setObjectName(QStringLiteral("lWorkspaceDrive"));
    workspace->setWordWrap(true);
    col->addWidget(workspace);
    drive_ = new QComboBox(page);
    drive_->setObjectName(QStringLiteral("cbDrive"));
    col->addWidget(drive_, 0, Qt::AlignLeft);
    connect(efs_, &QCheckBox::toggled, drive_, &QWidget::setEnabled);
    test_ = new QLabel(
        QStringLiteral("<a href=\"#\">%1</a>").arg(QString::fromStdString(session_.Msg(msg::TestLink))),
        page);
    test_->setObjectName(QStringLiteral("ltest"));
    // The test link is made visible only in admin mode, in Fill.
    connect(test_, &QLabel::linkActivated, this, [this] {
        // A real error, caught where the event loop hands out events and reported from there.
        throw std::runtime_error(session_.Msg(msg::BugReportTest));
    });
    col->addWidget(test_, 0, Qt::AlignRight);
    col->addStretch(1);
    return page;
}

QWidget* TfmSettings::BuildDeepScan() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    deep_ = Box(page, "DeepScanHTMLCheckBox", msg::OptEnableDeepScan);
    col->addWidget(deep_);
    tuneGroup_ = new QGroupBox(QString::fromStdString(session_.Msg(msg::TuneGroup)), page);
    auto* tuneCol = new QVBoxLayout(tuneGroup_);
    tune_ = new QSlider(Qt::Horizontal, tuneGroup_);
    tune_->setObjectName(QStringLiteral("tbTune"));
    // Eight positions from 0 at the quality end to 7 at the speed end, one step per page key.
    tune_->setRange(0, 7);
    tune_->setTickPosition(QSlider::TicksBelow);
    tune_->setTickInterval(1);
    tune_->setPageStep(1);
    tuneCol->addWidget(tune_);
    auto* ends = new QHBoxLayout;
    ends->addWidget(new QLabel(QString::fromStdString(session_.Msg(msg::TuneQuality)), tuneGroup_));
    ends->addStretch(1);
    ends->addWidget(new QLabel(QString::fromStdString(session_.Msg(msg::TuneSpeed)), tuneGroup_));
    tuneCol->addLayout(ends);
    col->addWidget(tuneGroup_);
    raw_ = Box(page, "RAWscanHTMLCheckBox", msg::OptRawScan);
    detectExisting_ =
        Box(page, "DetectExistingHTMLCheckBox", msg::OptDetectExisting, msg::HintDetectExisting);
    col->addWidget(raw_);
    col->addWidget(detectExisting_);
    col->addStretch(1);
    // Connected to clicked, not toggled, so only user clicks reach the model; the setChecked calls
    // in ShowScanMode do not emit clicked and cannot loop back here.
    connect(deep_, &QCheckBox::clicked, this, [this](bool on) {
        mode_.ClickDeep(on);
        ShowScanMode();
    });
    connect(raw_, &QCheckBox::clicked, this, [this](bool on) {
        mode_.ClickRaw(on);
        ShowScanMode();
    });
    return page;
}

QWidget* TfmSettings::BuildSmartScan() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    smart_ = Box(page, "ContentHTMLCheckBox", msg::OptEnableSmartScan);
    smartExisting_ =
        Box(page, "chkSmartDetectExisting", msg::OptSmartDetectExisting, msg::HintDetectExisting);
    col->addWidget(smart_);
    col->addWidget(smartExisting_);
    connect(smart_, &QCheckBox::clicked, this, [this](bool on) {
        mode_.ClickSmart(on);
        ShowScanMode();
    });

    typeList_ = new QScrollArea(page);
    typeList_->setObjectName(QStringLiteral("TypeList"));
    typeList_->setWidgetResizable(true);
    auto* inner = new QWidget(typeList_);
    auto* list = new QVBoxLayout(inner);
    all_ = Box(inner, "chkAll", msg::AllSupportedFileTypes);
    list->addWidget(all_);
    list->addWidget(Heading(inner, QString::fromStdString(session_.Msg(msg::SelectByCategory))));
    const auto& groups = SmartTypeGroups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        category_[g] = Box(inner, kCategoryNames[g], groups[g].categoryText, groups[g].hint);
        list->addWidget(category_[g]);
    }
    list->addWidget(Heading(inner, QString::fromStdString(session_.Msg(msg::SelectByType))));
    for (std::size_t g = 0; g < groups.size(); ++g) {
        summary_[g] = Box(inner, kSummaryNames[g], groups[g].summaryText, groups[g].hint);
        list->addWidget(summary_[g]);
        // A type box is made only for bits set in the group's mask and is indented under the
        // summary box; bits in no mask leave a null entry in type_.
        for (int bit = kFirstTypeBit; bit <= kLastTypeBit; ++bit) {
            if (!((groups[g].mask >> bit) & 1U)) continue;
            // The box text is the message id found by adding the bit number to
            // SettingsTypeBoxBase.
            auto* b = Box(inner, kTypeNames[static_cast<std::size_t>(bit)], msg::SettingsTypeBoxBase + bit);
            b->setProperty("tag", bit);
            b->setContentsMargins(20, 0, 0, 0);
            type_[static_cast<std::size_t>(bit)] = b;
            list->addWidget(b);
            connect(b, &QCheckBox::clicked, this, [this, bit](bool on) {
                types_.ClickType(bit, on);
                ShowTypeBoxes();
            });
        }
        // The category box and the summary box of a group both call ClickGroup, and ShowTypeBoxes
        // sets both from the same Group value, so the two always agree.
        for (QCheckBox* groupBox : {category_[g], summary_[g]})
            connect(groupBox, &QCheckBox::clicked, this, [this, g](bool on) {
                types_.ClickGroup(g, on);
                ShowTypeBoxes();
            });
    }
    connect(all_, &QCheckBox::clicked, this, [this](bool on) {
        types_.ClickAll(on);
        ShowTypeBoxes();
    });
    list->addStretch(1);
    typeList_->setWidget(inner);
    col->addWidget(typeList_, 1);
    return page;
}

// Fill runs before show, so the dialog never appears with values from an earlier showing; raise
// and activateWindow bring an already open, non-modal dialog to the front.
void TfmSettings::ShowSettings() {
    Fill();
    CentreOver(*this, mainWindow_);
    show();
    raise();
    activateWindow();
}

void TfmSettings::Fill() {
    // The stored copy overwrites session_.settings before the controls are read from it.
    store_.LoadSettings(session_.settings);
    const TProgramSettings& s = session_.settings;
    update_->setChecked(s.updateCheckPeriod != 0);
    // A stored 0 (off) still leaves the combo on its first item, and values above 3 land on the
    // last; for example, a stored 2 selects index 1.
    period_->setCurrentIndex(std::clamp(s.updateCheckPeriod - 1, 0, 2));
    period_->setEnabled(s.updateCheckPeriod != 0);
    log_->setChecked(s.sendBugReports);
    disablePopup_->setChecked(s.disableExitPopup);
    wizard_->setChecked(s.launchWizard);
    keepFolders_->setChecked(s.keepFolderStructure);
    timestamps_->setChecked(s.restoreTimestamps);
    optimizeFat_->setChecked(s.fatOptimization);
    checkType_->setChecked(s.checkFileHeaders);
    zeroSized_->setChecked(s.detectZeroSizedFiles);
    efs_->setChecked(s.efsRestore);
    detectExisting_->setChecked(s.detectExistingFiles);
    smartExisting_->setChecked(s.smartScanExistingFiles);
    tune_->setValue(s.deepScanTune);
    // Flags are reconciled in the model before display, so the boxes show mode_'s state, which
    // need not be the stored flags.
    mode_ = ScanModeBoxes{s.deepScan, s.rawScan, s.smartScan};
    mode_.Reconcile();
    ShowScanMode();
    types_ = SmartTypeBoxes(static_cast<std::uint32_t>(s.smartTypeMask));
    ShowTypeBoxes();
    // Each showing starts on the General page with the type list scrolled to its top.
    typeList_->verticalScrollBar()->setValue(0);
    tabs_->setCurrentIndex(0);

    drive_->clear();
    // Only drives that have a mount point whose root RootHoldsNoData accepts are offered as EFS
    // workspaces.
    const auto drives = WorkspaceDrives(session_.drives, [](const DriveInfo& d) {
        return !d.MountPoint.empty() && RootHoldsNoData(d.MountPoint);
    });
    for (const std::string& d : drives)
        drive_->addItem(QString::fromStdString(d));
    // MatchFixedString compares without regard to case; when the stored drive is not listed,
    // findText gives -1, leaving no selection, and Ok then stores an empty drive.
    drive_->setCurrentIndex(
        drive_->findText(QString::fromStdString(s.efsWorkspaceDrive), Qt::MatchFixedString));
    drive_->setEnabled(s.efsRestore);
    test_->setVisible(s.adminMode);
}

// Pushes mode_ to the three scan boxes and enables their dependants: raw, detect-existing and tune
// only with DeepScan, and the SmartScan extras and type list only with SmartScan. The list's
// scroll bar is hidden while the list is disabled.
void TfmSettings::ShowScanMode() {
    deep_->setChecked(mode_.deep);
    raw_->setChecked(mode_.raw);
    smart_->setChecked(mode_.smart);
    raw_->setEnabled(mode_.deep);
    detectExisting_->setEnabled(mode_.deep);
    tuneGroup_->setEnabled(mode_.deep);
    smartExisting_->setEnabled(mode_.smart);
    typeList_->setEnabled(mode_.smart);
    typeList_->setVerticalScrollBarPolicy(mode_.smart ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scanMode_->setText(QString::fromStdString(session_.Msg(mode_.LabelMessage())));
}

// type_ is null for bits no group uses, hence the check.
void TfmSettings::ShowTypeBoxes() {
    for (int bit = kFirstTypeBit; bit <= kLastTypeBit; ++bit)
        if (QCheckBox* b = type_[static_cast<std::size_t>(bit)]) b->setChecked(types_.Type(bit));
    for (std::size_t g = 0; g < category_.size(); ++g) {
        category_[g]->setChecked(types_.Group(g));
        summary_[g]->setChecked(types_.Group(g));
    }
    all_->setChecked(types_.All());
}

// On mouse entry, deep_ and smart_ show a balloon with the scan name in bold over its description,
// a third of the way across and just below the box, for kHintMs; entering any other filtered box
// hides a showing tooltip. The event is always passed on to QDialog.
bool TfmSettings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        const int title = watched == deep_ ? msg::ScanNameDeep : watched == smart_ ? msg::ScanNameSmart : 0;
        if (title == 0) {
            QToolTip::hideText();
        } else {
            auto* w = static_cast<QWidget*>(watched);
            const QString text = QString::fromStdString(
                session_.Msg(title == msg::ScanNameDeep ? msg::DeepScanBalloon : msg::SmartScanBalloon));
            QToolTip::showText(w->mapToGlobal(QPoint(w->width() / 3, w->height())),
                               QStringLiteral("<table width=\"%1\"><tr><td><b>%2</b><br>%3</td></tr></table>")
                                   .arg(kBalloonWidth)
                                   .arg(QString::fromStdString(session_.Msg(title)), text),
                               w, QRect(), kHintMs);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmSettings::Ok() {
    // The dialog is not modal: it may still be open when a scan starts, and the scan
    // thread reads these settings.
    if (busy_ && busy_()) return;
    TProgramSettings& s = session_.settings;
    // Example: with the box checked and the second item selected, 2 is stored; with it unchecked,
    // 0 is stored.
    s.updateCheckPeriod = update_->isChecked() ? period_->currentIndex() + 1 : 0;
    s.sendBugReports = log_->isChecked();
    s.disableExitPopup = disablePopup_->isChecked();
    s.launchWizard = wizard_->isChecked();
    s.keepFolderStructure = keepFolders_->isChecked();
    s.restoreTimestamps = timestamps_->isChecked();
    s.fatOptimization = optimizeFat_->isChecked();
    s.checkFileHeaders = checkType_->isChecked();
    s.detectZeroSizedFiles = zeroSized_->isChecked();
    s.efsRestore = efs_->isChecked();
    // An index of -1 means no selection and is stored as an empty string.
    s.efsWorkspaceDrive = drive_->currentIndex() >= 0 ? drive_->currentText().toStdString() : std::string();
    s.deepScan = mode_.deep;
    s.rawScan = mode_.raw;
    s.smartScan = mode_.smart;
    s.deepScanTune = tune_->value();
    s.detectExistingFiles = detectExisting_->isChecked();
    s.smartScanExistingFiles = smartExisting_->isChecked();
    s.smartTypeMask = static_cast<std::int32_t>(types_.Apply(static_cast<std::uint32_t>(s.smartTypeMask)));
    // All groups are saved, then accept closes the dialog; when busy_ returned true above, nothing
    // was saved and the dialog stayed open.
    store_.SaveSettings(s, SettingsGroup::All);
    accept();
}

} // namespace dorvane::ui
