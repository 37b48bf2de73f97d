/*
 * Shows the scan wizard as a modal dialog: a banner on the left, and on the right a header, a
 * stack of pages and Back/Next/Cancel between two picture strips. Every page is built once, in the
 * constructor, into pages_, indexed by WizardPage. ShowPage switches the stack, refreshes pages
 * whose content depends on earlier answers, and calls UpdateButtons, which enables Next only when
 * the current page is answered. NextPage and PreviousPage pick the route from the chosen reason.
 * Drive selection lives in session_.drives, which the main window shares through onDrivesChanged_.
 * Finish turns the answers and the chosen scan mode into settings and saves them.
 */
#include "ui/Wizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "app/Session.h"
#include "app/Settings.h"
#include "base/MessageIds.h"
#include "ui/Artwork.h"
#include "ui/BrowseTrees.h"
#include "ui/DialogPlacement.h"
#include "ui/RawPicture.h"
#include "ui/TextLabel.h"

namespace dorvane::ui {

namespace {

// Sizes requested from RawPicture for the banner and for the top and bottom strips.
constexpr QSize kBannerSize{150, 420};
constexpr QSize kStripSize{640, 8};

// With stretch the picture is scaled to its label's width but held at its own height, which suits
// the horizontal strips.
QLabel* Picture(QWidget* parent, const QPixmap& p, bool stretch) {
    auto* l = new QLabel(parent);
    l->setPixmap(p);
    l->setScaledContents(stretch);
    if (stretch) l->setFixedHeight(p.height());
    return l;
}

} // namespace

TfmWizard::TfmWizard(Session& session, const SettingsStore& store, QWidget* mainWindow,
                     std::vector<std::string> folders, std::function<void()> onDrivesChanged)
    : QDialog(mainWindow), session_(session), store_(store), mainWindow_(mainWindow),
      folders_(std::move(folders)), onDrivesChanged_(std::move(onDrivesChanged)) {
    setObjectName(QStringLiteral("TfmWizard"));
    setWindowTitle(QString::fromStdString(session_.texts.ProductName()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The banner is loaded unstretched and then set up by hand below.
    QLabel* banner = Picture(this, RawPicture(session_.texts, kPicWizardBanner, kBannerSize), false);
    // The banner runs the whole height of the wizard.
    banner->setScaledContents(true);
    // Its width is fixed to the pixmap's width and its height may grow. Minimum height 1 lets the
    // dialog shrink below the picture's height.
    banner->setFixedWidth(banner->pixmap().width());
    banner->setMinimumHeight(1);
    banner->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(banner);
    auto* col = new QVBoxLayout;
    col->setContentsMargins(0, 0, 0, 0);
    const QPixmap strip = RawPicture(session_.texts, kPicWizardStrip, kStripSize);
    col->addWidget(Picture(this, strip, true));
    header_ = new QLabel(QString::fromStdString(session_.Msg(msg::WizardHeader)), this);
    header_->setContentsMargins(16, 8, 16, 0);
    header_->setWordWrap(true);
    col->addWidget(header_);
    stack_ = new QStackedWidget(this);
    col->addWidget(stack_, 1);
    // Pages are built before the buttons exist, and ShowPage comes only at the end, because it
    // sets the text and state of next_ and back_.
    BuildPages();
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 8);
    back_ = new QPushButton(QString::fromStdString(session_.Msg(msg::WizardBack)), this);
    next_ = new QPushButton(this);
    cancel_ = new QPushButton(QString::fromStdString(session_.Msg(msg::ButtonCancel)), this);
    back_->setObjectName(QStringLiteral("tbBack"));
    next_->setObjectName(QStringLiteral("tbNext"));
    cancel_->setObjectName(QStringLiteral("tbCancel"));
    // Next is the default button, so Enter moves forward. GoNext still refuses when Next is
    // disabled.
    next_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(cancel_);
    col->addLayout(buttons);
    col->addWidget(Picture(this, strip, true));
    row->addLayout(col, 1);
    connect(back_, &QPushButton::clicked, this, &TfmWizard::GoBack);
    connect(next_, &QPushButton::clicked, this, &TfmWizard::GoNext);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    resize(800, 480);
    // The first ShowPage sets page_, hides the header and sets the buttons.
    ShowPage(WizardPage::Welcome);
}

// Makes a page with its question as a large heading. The caller adds widgets beneath it and ends
// it with a stretch. The page is also written to the pages_ slot passed by reference.
QWidget* TfmWizard::Question(int message, QWidget*& page) {
    page = new QWidget(stack_);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 12, 24, 12);
    col->addWidget(TextLabel(page, QString::fromStdString(session_.Msg(message)), 17, true));
    col->addSpacing(8);
    stack_->addWidget(page);
    return page;
}

// Each answer button gets the enum value as its group id, which is what Answers reads back.
QRadioButton* TfmWizard::Choice(QWidget* page, QButtonGroup* group, const char* name, int message, int id) {
    auto* b = new QRadioButton(QString::fromStdString(session_.Msg(message)), page);
    b->setObjectName(QString::fromLatin1(name));
    group->addButton(b, id);
    page->layout()->addWidget(b);
    return b;
}

QWidget* TfmWizard::BuildWelcome(QWidget*& page) {
    page = new QWidget(stack_);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 20, 24, 12);
    QLabel* title = TextLabel(page, QString::fromStdString(session_.Msg(msg::WizardWelcome)), 22, true);
    title->setObjectName(QStringLiteral("lWelcome"));
    col->addWidget(title);
    // The header line, hidden on this page, introduces it instead.
    QLabel* intro =
        TextLabel(page, QString::fromStdString(session_.Msg(msg::WizardHeader)), 14, false, false);
    intro->setObjectName(QStringLiteral("lIntro"));
    col->addWidget(intro);
    col->addSpacing(14);
    // What the pages to come ask, numbered.
    const int steps[] = {msg::WizardReasonQuestion, msg::WizardDataQuestion, msg::WizardPerformanceQuestion,
                         folders_.empty() ? msg::WizardSelectDrives : msg::WizardFoldersToScan,
                         msg::WizardReady};
    auto* list = new QGridLayout;
    list->setHorizontalSpacing(12);
    list->setVerticalSpacing(10);
    for (int i = 0; i < static_cast<int>(std::size(steps)); ++i) {
        QLabel* text = TextLabel(page, QString::fromStdString(session_.Msg(steps[i])), 14, false, false);
        text->setObjectName(QStringLiteral("lStep%1").arg(i + 1));
        auto* number = new QLabel(page);
        number->setAccessibleName(QString::number(i + 1));
        // Each number picture is 8/5 of the text's line height, for example 24 px for a 15 px
        // line. It is drawn at the screen's pixel ratio.
        number->setPixmap(art::StepNumber(i + 1, text->fontMetrics().height() * 8 / 5, devicePixelRatioF()));
        list->addWidget(number, i, 0);
        list->addWidget(text, i, 1);
    }
    list->setColumnStretch(1, 1);
    col->addLayout(list);
    col->addStretch(1);
    stack_->addWidget(page);
    return page;
}

void TfmWizard::BuildPages() {
    // at returns a reference into pages_, so each builder fills its own slot.
    const auto at = [this](WizardPage p) -> QWidget*& { return pages_[static_cast<std::size_t>(p)]; };
    // Every page has a QVBoxLayout from Question or BuildWelcome, which makes this cast hold. The
    // stretch goes after the page's last widget to push the content up.
    auto endPage = [](QWidget* page) { static_cast<QVBoxLayout*>(page->layout())->addStretch(1); };

    QWidget* welcome = BuildWelcome(at(WizardPage::Welcome));
    dontShow_ = new QCheckBox(QString::fromStdString(session_.Msg(msg::WizardDontDisplay)), welcome);
    dontShow_->setObjectName(QStringLiteral("WizardHTMLCheckBox"));
    welcome->layout()->addWidget(dontShow_);
    // The box shows the opposite of launchWizard.
    dontShow_->setChecked(!session_.settings.launchWizard);
    // The box is hidden for a run started with queued folders.
    dontShow_->setVisible(folders_.empty());
    connect(dontShow_, &QCheckBox::clicked, this, [this](bool on) {
        // Saved at once: it holds even when the wizard is cancelled.
        session_.settings.launchWizard = !on;
        store_.SaveSettings(session_.settings, SettingsGroup::All);
    });

    QWidget* reason = Question(msg::WizardReasonQuestion, at(WizardPage::Reason));
    reason_ = new QButtonGroup(this);
    QRadioButton* deleted =
        Choice(reason, reason_, "rbReasonDel", msg::ReasonDeleted, static_cast<int>(WizardReason::Deleted));
    Choice(reason, reason_, "rbReasonFmt", msg::ReasonFormatted, static_cast<int>(WizardReason::Formatted));
    Choice(reason, reason_, "rbReasonDmg", msg::ReasonDamaged, static_cast<int>(WizardReason::Damaged));
    Choice(reason, reason_, "rbReasonUnkn", msg::ReasonUnknown, static_cast<int>(WizardReason::Unknown));
    endPage(reason);
    // A folder run allows only the "deleted" reason: the other reasons are disabled and "deleted"
    // is checked beforehand.
    if (!folders_.empty()) {
        for (QAbstractButton* b : reason_->buttons())
            b->setEnabled(b == deleted);
        deleted->setChecked(true);
    }

    QWidget* format = Question(msg::WizardFormatQuestion, at(WizardPage::Format));
    format_ = new QButtonGroup(this);
    Choice(format, format_, "rbFS_Same", msg::FormatSameFs, static_cast<int>(WizardFormat::Same));
    Choice(format, format_, "rbFS_Changed", msg::FormatChangedFs, static_cast<int>(WizardFormat::Changed));
    Choice(format, format_, "rbFS_Unknown", msg::FormatUnknown, static_cast<int>(WizardFormat::Unknown));
    endPage(format);

    QWidget* dataPage = Question(msg::WizardDataQuestion, at(WizardPage::Data));
    data_ = new QButtonGroup(this);
    Choice(dataPage, data_, "rbDataPictures", msg::DataPictures, static_cast<int>(WizardData::Pictures));
    Choice(dataPage, data_, "rbDataDocuments", msg::DataMsOffice, static_cast<int>(WizardData::MsOffice));
    Choice(dataPage, data_, "rbDataOpenOffice", msg::DataOpenOffice,
           static_cast<int>(WizardData::OpenOffice));
    Choice(dataPage, data_, "rbDataOtherDocuments", msg::DataOtherDocuments,
           static_cast<int>(WizardData::OtherDocuments));
    Choice(dataPage, data_, "rbDataArchives", msg::DataArchives, static_cast<int>(WizardData::Archives));
    Choice(dataPage, data_, "rbDataAll", msg::DataAll, static_cast<int>(WizardData::All));
    endPage(dataPage);

    QWidget* perf = Question(msg::WizardPerformanceQuestion, at(WizardPage::Performance));
    performance_ = new QButtonGroup(this);
    const struct {
        const char* name;
        int letter, text;
        WizardPerformance value;
    } perfRows[] = {{"rbPerfSpeed", msg::PerfLetterA, msg::PerfSpeed, WizardPerformance::Speed},
                    {"rbPerfQuality", msg::PerfLetterB, msg::PerfQuality, WizardPerformance::Quality},
                    {"rbPerfBalance", msg::PerfLetterC, msg::PerfBalanced, WizardPerformance::Balanced}};
    // Each performance row holds a short letter button and a separate description label. The
    // filter on the label makes a click on the text select its button.
    for (std::size_t i = 0; i < std::size(perfRows); ++i) {
        auto* rowBox = new QHBoxLayout;
        auto* b = new QRadioButton(QString::fromStdString(session_.Msg(perfRows[i].letter)), perf);
        b->setObjectName(QString::fromLatin1(perfRows[i].name));
        performance_->addButton(b, static_cast<int>(perfRows[i].value));
        perfLabels_[i] = new QLabel(QString::fromStdString(session_.Msg(perfRows[i].text)), perf);
        perfLabels_[i]->installEventFilter(this);
        rowBox->addWidget(b);
        rowBox->addWidget(perfLabels_[i], 1);
        static_cast<QVBoxLayout*>(perf->layout())->addLayout(rowBox);
    }
    endPage(perf);

    QWidget* select = Question(msg::WizardSelectDrives, at(WizardPage::SelectDrives));
    drives_ = new QTreeWidget(select);
    drives_->setObjectName(QStringLiteral("SelectDriveHTMLTreeview"));
    drives_->setHeaderHidden(true);
    select->layout()->addWidget(drives_);
    connect(drives_, &QTreeWidget::itemClicked, this, &TfmWizard::DriveClicked);
    if (folders_.empty()) {
        auto* help = new QLabel(QString::fromStdString(session_.Msg(msg::WizardSelectDrivesHelp)), select);
        help->setWordWrap(true);
        select->layout()->addWidget(help);
    } else {
        select->layout()->addWidget(
            new QLabel(QString::fromStdString(session_.Msg(msg::WizardFoldersToScan)), select));
        folderList_ = new QListWidget(select);
        folderList_->setObjectName(QStringLiteral("lbFoldersToScan"));
        // The folders are listed sorted, while folders_ keeps its given order for
        // DriveHoldsQueuedFolder.
        std::vector<std::string> sorted = folders_;
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& f : sorted)
            folderList_->addItem(QString::fromStdString(f));
        folderList_->setMaximumHeight(90);
        select->layout()->addWidget(folderList_);
        // Only drives holding a queued folder are preselected, and any earlier selection is
        // overwritten. The main window is told so it shows the same checks.
        for (DriveInfo& d : session_.drives)
            d.Selected = DriveHoldsQueuedFolder(d.Letter, folders_) ? 1 : 0;
        if (onDrivesChanged_) onDrivesChanged_();
    }

    QWidget* finish = Question(msg::WizardReady, at(WizardPage::Finish));
    auto* chosen = new QLabel(QString::fromStdString(session_.Msg(msg::WizardChosenSettings)), finish);
    chosen->setWordWrap(true);
    finish->layout()->addWidget(chosen);
    choice_ = new QButtonGroup(this);
    // The best and the good choice are built alike: a radio button, then a rich-text label below
    // it that is indented and clickable.
    for (auto [button, text, name] :
         {std::tuple{&best_, &bestText_, "rbBestChoice"}, std::tuple{&good_, &goodText_, "rbGoodChoice"}}) {
        *button = new QRadioButton(finish);
        (*button)->setObjectName(QString::fromLatin1(name));
        // Added without an id, so Qt gives these buttons negative ids. UpdateButtons therefore
        // tests isChecked for them rather than checkedId.
        choice_->addButton(*button);
        *text = new QLabel(finish);
        (*text)->setWordWrap(true);
        (*text)->setTextFormat(Qt::RichText);
        (*text)->setContentsMargins(22, 0, 0, 6);
        (*text)->installEventFilter(this);
        finish->layout()->addWidget(*button);
        finish->layout()->addWidget(*text);
    }
    auto* review = new QLabel(QString::fromStdString(session_.Msg(msg::WizardReviewAndFinish)), finish);
    review->setWordWrap(true);
    finish->layout()->addWidget(review);
    endPage(finish);

    // Any click in a group rechecks whether Next may be enabled.
    for (QButtonGroup* g : {reason_, format_, data_, performance_, choice_})
        connect(g, &QButtonGroup::buttonClicked, this, &TfmWizard::UpdateButtons);
}

WizardAnswers TfmWizard::Answers() const {
    WizardAnswers a;
    a.reason =
        reason_->checkedId() > 0 ? static_cast<WizardReason>(reason_->checkedId()) : WizardReason::None;
    a.format =
        format_->checkedId() > 0 ? static_cast<WizardFormat>(format_->checkedId()) : WizardFormat::None;
    a.data = data_->checkedId() > 0 ? static_cast<WizardData>(data_->checkedId()) : WizardData::None;
    a.performance = performance_->checkedId() > 0 ? static_cast<WizardPerformance>(performance_->checkedId())
                                                  : WizardPerformance::None;
    return a;
}

bool TfmWizard::Run() {
    CentreOver(*this, mainWindow_);
    return exec() == QDialog::Accepted;
}

void TfmWizard::GoNext() {
    // GoNext is public, so callers other than the button are held to the same readiness rule.
    if (!next_->isEnabled()) return;
    if (page_ == WizardPage::Finish) {
        Finish();
        return;
    }
    // The next page depends on the reason chosen so far.
    ShowPage(NextPage(page_, Answers().reason));
}

void TfmWizard::GoBack() {
    // Back does nothing on the first page.
    if (page_ != WizardPage::Welcome) ShowPage(PreviousPage(page_, Answers().reason));
}

void TfmWizard::ShowPage(WizardPage page) {
    page_ = page;
    stack_->setCurrentWidget(pages_[static_cast<std::size_t>(page)]);
    header_->setVisible(page != WizardPage::Welcome);
    // The drive tree is refilled on every visit, so it shows selections made in the main window
    // meanwhile.
    if (page == WizardPage::SelectDrives) FillDriveTree(*drives_, session_.drives, session_.texts);
    // The choices are recomputed each time the last page is shown, since earlier answers may have
    // changed.
    if (page == WizardPage::Finish) FillFinish();
    next_->setText(QString::fromStdString(
        session_.Msg(page == WizardPage::Finish ? msg::ButtonFinish : msg::WizardNext)));
    UpdateButtons();
}

void TfmWizard::UpdateButtons() {
    bool ready = true;
    switch (page_) {
    case WizardPage::Welcome:
        break;
    case WizardPage::Reason:
        ready = reason_->checkedId() > 0;
        break;
    case WizardPage::Format:
        ready = format_->checkedId() > 0;
        break;
    case WizardPage::Data:
        ready = data_->checkedId() > 0;
        break;
    case WizardPage::Performance:
        ready = performance_->checkedId() > 0;
        break;
    case WizardPage::SelectDrives:
        // At least one drive must be selected to go on.
        ready = std::any_of(session_.drives.begin(), session_.drives.end(),
                            [](const DriveInfo& d) { return d.Selected != 0; });
        break;
    case WizardPage::Finish:
        ready = best_->isChecked() || good_->isChecked();
        break;
    }
    next_->setEnabled(ready);
    // Back is enabled everywhere but the first page.
    back_->setEnabled(page_ != WizardPage::Welcome);
}

void TfmWizard::FillFinish() {
    // Each mode's name and text are messages at a fixed offset from their base id, so mode is
    // added to the base to pick them.
    choices_ = ChooseScanModes(Answers());
    const auto show = [this](QRadioButton* button, QLabel* text, int prefix, WizardScanMode mode) {
        button->setText(
            QString::fromStdString(session_.Msg(prefix) + session_.Msg(msg::ScanModeNameBase + mode)));
        text->setText(QString::fromStdString(session_.Msg(msg::ScanModeTextBase + mode)));
    };
    show(best_, bestText_, msg::WizardBestChoice, choices_.best);
    // The best mode is checked again on each visit, replacing an earlier pick of the good mode.
    best_->setChecked(true);
    const bool hasGood = choices_.good.has_value();
    // When there is no good mode, its button and text are hidden, and only the best mode can be
    // chosen.
    good_->setVisible(hasGood);
    goodText_->setVisible(hasGood);
    if (hasGood) show(good_, goodText_, msg::WizardGoodChoice, *choices_.good);
}

void TfmWizard::DriveClicked(QTreeWidgetItem* item) {
    if (KindOf(item) != NodeKind::Drive) return;
    const auto index = static_cast<std::size_t>(item->data(0, kRoleValue).toLongLong());
    // An index beyond the session's drives is ignored.
    if (index >= session_.drives.size()) return;
    DriveInfo& d = session_.drives[index];
    // A click toggles the drive between 0 and 1.
    d.Selected = d.Selected ? 0 : 1;
    ShowDriveCheck(*item, d);
    if (onDrivesChanged_) onDrivesChanged_();
    UpdateButtons();
}

bool TfmWizard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // A click on a performance description checks the button at the same position in the
        // group, which is the order the build loop added them.
        for (std::size_t i = 0; i < perfLabels_.size(); ++i)
            if (watched == perfLabels_[i]) {
                performance_->buttons().at(static_cast<qsizetype>(i))->setChecked(true);
                UpdateButtons();
            }
        if (watched == bestText_) best_->setChecked(true);
        if (watched == goodText_) good_->setChecked(true);
        // Called for any released click on a watched label, including ones that changed nothing.
        UpdateButtons();
    }
    return QDialog::eventFilter(watched, event);
}

void TfmWizard::Finish() {
    const WizardAnswers a = Answers();
    // The good mode is used only if it is checked and exists. Otherwise the best mode is used.
    const WizardScanMode mode = good_->isChecked() && choices_.good ? *choices_.good : choices_.best;
    // The settings are reloaded from the store first, so the scan mode is applied to what is
    // stored rather than to unsaved changes in memory.
    store_.LoadSettings(session_.settings);
    ApplyScanMode(session_.settings, mode, a);
    store_.SaveSettings(session_.settings, SettingsGroup::All);
    accept();
}

} // namespace dorvane::ui
