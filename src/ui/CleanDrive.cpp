/*
 * Runs the drive cleaning dialog. The user picks a drive and either erase-all or erase-free-space,
 * then confirms, and a TCleanThread does the work while the dialog shows its progress. The
 * checkbox state lives in boxes_: ChooseDrive and Reconcile compute it, and ShowBoxes pushes it to
 * the widgets. The dialog and the worker share running_, which the dialog clears to ask for a
 * stop. Events travel through QueuedReport and are handled by TakeEvents on the dialog thread
 * until Ended calls RunEnded. Closing is refused while a run is active.
 */
#include "ui/CleanDrive.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cctype>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "app/Session.h"
#include "base/MessageIds.h"
#include "ui/Artwork.h"
#include "ui/Asker.h"
#include "ui/DialogPlacement.h"
#include "ui/DriveNodeText.h"
#include "ui/RawPicture.h"
#include "ui/StatePictureButton.h"
#include "ui/StepButtonState.h"
#include "ui/TextLabel.h"
#include "ui/Ttool.h"

namespace dorvane::ui {

namespace {

constexpr int kPicBackground = 136;
constexpr int kPicLogo = 283;
constexpr QSize kFormSize{520, 330};

// Hands the worker's events to the dialog's thread, as posted messages are: kept under a
// lock here, and the dialog is asked by name to take them, so nothing the worker makes
// travels inside Qt's event (whose own lock ThreadSanitizer cannot see).
class QueuedReport final : public CleanReport {
  public:
    explicit QueuedReport(QObject* target) : target_(target) {}
    // Called on the worker thread. Each Post queues one TakeEvents call, but since Take empties
    // everything, later calls may find the deque already empty.
    void Post(const CleanEvent& e) override {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(e);
        }
        QMetaObject::invokeMethod(target_, "TakeEvents", Qt::QueuedConnection);
    }
    std::deque<CleanEvent> Take() {
        std::lock_guard lock(mutex_);
        // The deque is swapped out under the lock, so the events are handled with the lock
        // released while new posts can still arrive.
        return std::exchange(events_, {});
    }

  private:
    QObject* target_;
    std::mutex mutex_;
    std::deque<CleanEvent> events_;
};

bool FreeSpaceAllowed(const DriveInfo& d) {
    // Erasing free space is offered only for an allocated drive with FsType 1, 2 or 3.
    return !d.Unallocated() && d.FsType >= 1 && d.FsType <= 3;
}

QCheckBox* WhiteBox(QWidget* parent, const char* name) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // White text to read against the dark background picture, and grey when disabled.
    box->setStyleSheet(QStringLiteral("QCheckBox { color: white; } QCheckBox:disabled { color: #9aa6bd; }"));
    return box;
}

} // namespace

// A test passes its own Asker; otherwise the dialog owns a DialogAsker parented to itself.
TfmCleanDrive::TfmCleanDrive(Ttool& window, Session& session, Asker* asker)
    : QDialog(&window), environment(CleanEnvironment::Load()), window_(window), session_(session),
      ownAsker_(asker ? nullptr : std::make_unique<DialogAsker>(this)),
      asker_(asker ? asker : ownAsker_.get()), driveList_(session.drives) {
    setObjectName(QStringLiteral("TfmCleanDrive"));
    setWindowTitle(T(msg::CleanDriveCaption));
    setMinimumSize(kFormSize);
    background_ = RawPicture(session_.texts, kPicBackground, kFormSize);
    // Without the logo resource, the program icon is drawn at 48 pixels instead.
    logo_ = session_.texts.LoadRawData(kPicLogo).empty()
                ? art::ProgramIcon().pixmap(48, 48)
                : RawPicture(session_.texts, kPicLogo, QSize(48, 48));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* logo = new QLabel(this);
    logo->setPixmap(logo_);
    head->addWidget(logo);
    auto* caption = TextLabel(this, T(msg::CleanDriveCaption), 22, true, true);
    caption->setObjectName(QStringLiteral("lCaption"));
    head->addWidget(caption, 1);
    column->addLayout(head);

    drives_ = new QComboBox(this);
    drives_->setObjectName(QStringLiteral("cbSelectDrive"));
    // Entry 0 is the prompt, so the drive at position i in driveList_ sits at combo index i + 1.
    drives_->addItem(T(msg::PleaseSelectDriveEntry));
    for (const DriveInfo& d : driveList_) {
        std::string text = DriveNodeText(d, session_.texts);
        if (HoldsSystem(CleanTargetOf(d), environment)) text += session_.Msg(msg::SystemDriveSuffix);
        drives_->addItem(QString::fromStdString(text));
    }
    column->addWidget(drives_);
    eraseAll_ = WhiteBox(this, "chkEraseAll");
    eraseAll_->setText(T(msg::EraseAllOption));
    eraseFree_ = WhiteBox(this, "chkEraseFree");
    eraseFree_->setText(T(msg::EraseFreeOption));
    column->addWidget(eraseAll_);
    column->addWidget(eraseFree_);

    progress_ = TextLabel(this, QString(), 13, false, true);
    progress_->setObjectName(QStringLiteral("lProgress"));
    progress_->setTextFormat(Qt::RichText);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("pbProgress"));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    message_ = TextLabel(this, QString(), 13, true);
    message_->setObjectName(QStringLiteral("lMessage"));
    message_->setStyleSheet(QStringLiteral("color: #ff5a5a;"));
    column->addWidget(progress_);
    column->addWidget(bar_);
    column->addWidget(message_);
    column->addStretch(1);
    start_ = new StatePictureButton(this);
    start_->setObjectName(QStringLiteral("tbStart"));
    start_->setText(T(msg::StartCleaning));
    column->addWidget(start_, 0, Qt::AlignHCenter);
    // The progress text and the bar stay hidden until a run starts.
    progress_->hide();
    bar_->hide();

    ShowBoxes();
    connect(drives_, &QComboBox::currentIndexChanged, this, &TfmCleanDrive::DriveChosen);
    connect(eraseAll_, &QCheckBox::toggled, this, &TfmCleanDrive::EraseAllToggled);
    connect(eraseFree_, &QCheckBox::toggled, this, [this](bool on) { boxes_.freeChecked = on; });
    connect(start_, &QAbstractButton::clicked, this, &TfmCleanDrive::tbStartClick);
}

TfmCleanDrive::~TfmCleanDrive() {
    // Asks the worker to stop and waits for it, so the worker never outlives the dialog or the
    // running_ flag it refers to.
    running_ = false;
    if (thread_) thread_->Wait();
}

QString TfmCleanDrive::T(int message, std::string_view arg) const {
    return QString::fromStdString(session_.Msg(message, arg));
}

int TfmCleanDrive::ShowModal() {
    CentreOver(*this, &window_);
    // Tells the main window that the dialog is showing (1) and, once exec returns, that it has
    // gone (0).
    window_.PostCode(kCodeCleanDriveShowing, 1);
    const int result = exec();
    window_.PostCode(kCodeCleanDriveShowing, 0);
    return result;
}

void TfmCleanDrive::ShowBoxes() {
    // Blocks toggled while the widgets are set, so EraseAllToggled and the free-box lambda do not
    // write back into boxes_ partway through.
    const QSignalBlocker a(eraseAll_), f(eraseFree_);
    eraseAll_->setEnabled(boxes_.allEnabled);
    eraseAll_->setChecked(boxes_.allChecked);
    eraseFree_->setEnabled(boxes_.freeEnabled);
    eraseFree_->setChecked(boxes_.freeChecked);
}

void TfmCleanDrive::DriveChosen(int index) {
    // Index 0, the prompt, or any out-of-range index means no drive: d is null, and both system
    // and freeAllowed_ are false.
    const bool chosen = index > 0 && index <= static_cast<int>(driveList_.size());
    const DriveInfo* d = chosen ? &driveList_[static_cast<std::size_t>(index - 1)] : nullptr;
    const bool system = d && HoldsSystem(CleanTargetOf(*d), environment);
    freeAllowed_ = d && FreeSpaceAllowed(*d);
    boxes_ = ChooseDrive(boxes_, chosen, system, freeAllowed_);
    // The hint over the disabled box: why a system drive cannot be erased whole.
    eraseAll_->setToolTip(
        system ? QStringLiteral("<b>%1</b><br>%2").arg(T(msg::SystemDriveTitle), T(msg::SystemDriveDisabled))
               : QString());
    ShowBoxes();
}

void TfmCleanDrive::EraseAllToggled() {
    boxes_.allChecked = eraseAll_->isChecked();
    // Reconcile settles the boxes against the new erase-all choice and whether the drive allows
    // erasing free space.
    boxes_ = Reconcile(boxes_, freeAllowed_);
    ShowBoxes();
}

void TfmCleanDrive::tbStartClick() {
    const QString box = T(msg::CleanDriveBoxCaption);
    // While a run is active this button is the stop button: Yes clears running_ for the worker and
    // disables the button until Ended arrives.
    if (running_.load()) {
        if (asker_->YesNo(T(msg::CancelEraseQuestion), box)) {
            running_ = false;
            start_->SetState(kStepDisabled);
        }
        return;
    }
    // The checks run in order: a drive, then an option, then the user's confirmation; each failure
    // leaves the dialog idle.
    if (drives_->currentIndex() <= 0) {
        asker_->Message(T(msg::SelectDriveToClean), box, LogKind::Error);
        return;
    }
    const CleanChoice choice = ChosenOperation(boxes_);
    if (choice == CleanChoice::None) {
        asker_->Message(T(msg::SelectEraseOption), box, LogKind::Error);
        return;
    }
    const std::string which =
        session_.Msg(choice == CleanChoice::All ? msg::ConfirmEraseAll : msg::ConfirmEraseFree);
    if (!asker_->YesNo(T(msg::ConfirmErase, which), box)) return;
    window_.PostCode(kCodeSilentReset);
    Start(choice);
}

void TfmCleanDrive::Start(CleanChoice choice) {
    // currentIndex is at least 1 here, since tbStartClick has checked it.
    const DriveInfo& d = driveList_[static_cast<std::size_t>(drives_->currentIndex() - 1)];
    request_ = {CleanTargetOf(d), choice == CleanChoice::All};
    // A refusal comes back as text and returns before any state changes, so the dialog stays idle.
    if (const auto refused =
            CheckCleanable(request_.target, request_.eraseAll, environment, session_.texts)) {
        asker_->Message(QString::fromStdString(refused->text), T(msg::CleanDriveBoxCaption), LogKind::Error);
        return;
    }
    running_ = true;
    // Saved so that RunEnded can restore the boxes the user had set before the run.
    boxesBefore_ = boxes_;
    drives_->setEnabled(false);
    eraseAll_->setEnabled(false);
    eraseFree_->setEnabled(false);
    message_->clear();
    progress_->clear();
    progress_->show();
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->show();
    start_->setText(T(msg::StopCleaning));
    start_->SetState(kStepStop);
    clusterTotal_ = stageTotal_ = 0;
    // The report is made before the thread, which is handed a reference to it and to running_.
    report_ = std::make_unique<QueuedReport>(this);
    thread_ = std::make_unique<TCleanThread>(request_, *report_, running_, session_.texts, environment);
    thread_->Start();
}

void TfmCleanDrive::TakeEvents() {
    // Before the first run there is no report, and queued calls do nothing.
    if (!report_) return;
    // Taken whole first: an event may end the run and start another report.
    for (const CleanEvent& e : static_cast<QueuedReport&>(*report_).Take())
        TakeEvent(e);
}

void TfmCleanDrive::TakeEvent(const CleanEvent& e) {
    switch (e.code) {
    case CleanCode::Ended:
        RunEnded();
        break;
    case CleanCode::Percent:
        bar_->setRange(0, 100);
        bar_->setValue(static_cast<int>(e.value));
        break;
    case CleanCode::Error:
        message_->setText(QString::fromStdString(e.text));
        break;
    case CleanCode::ClusterTotal:
        clusterTotal_ = e.value;
        break;
    case CleanCode::ClustersDone:
        // Reads as "<b>done, of-text, total, processed-text", where total is the last ClusterTotal
        // received, or 0 if none has arrived.
        progress_->setText(QStringLiteral("<b>%1%2%3%4")
                               .arg(QString::number(e.value), T(msg::ClustersProcessedOf),
                                    QString::number(clusterTotal_), T(msg::ClustersProcessed)));
        break;
    case CleanCode::Stage:
        // Value 0 is the final step; any other value is the stage number out of the last
        // StageTotal received.
        progress_->setText(e.value == 0 ? T(msg::FinalizingCleanup)
                                        : T(msg::FinalizingStage) + QString::number(e.value) +
                                              T(msg::ClustersProcessedOf) + QString::number(stageTotal_) +
                                              T(msg::FinalizingStageEnd));
        bar_->setRange(0, 0); // the endless style
        break;
    case CleanCode::StageTotal:
        stageTotal_ = e.value;
        break;
    }
}

void TfmCleanDrive::RunEnded() {
    if (thread_) thread_->Wait();
    thread_.reset();
    // A run counts as completed only if running_ was not cleared meanwhile and no Error event left
    // text in message_.
    const bool completed = running_.load() && message_->text().isEmpty();
    running_ = false;
    start_->setText(T(msg::StartCleaning));
    start_->SetState(kStepNormal);
    progress_->clear();
    progress_->hide();
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->hide();
    drives_->setEnabled(true);
    // Puts back the boxes from before the run, which Start had disabled.
    boxes_ = boxesBefore_;
    ShowBoxes();
    window_.PostCode(kCodeSilentReset);
    if (!completed) return;
    // The letter is upper-cased for the message; '?' stays as it is.
    const char letter =
        request_.target.Letter == '?' ? '?' : static_cast<char>(std::toupper(request_.target.Letter));
    asker_->Message(T(request_.eraseAll ? msg::AllDataErased : msg::FreeSpaceCleaned, std::string(1, letter)),
                    T(msg::CleaningComplete), LogKind::Info);
}

void TfmCleanDrive::closeEvent(QCloseEvent* event) {
    // A run is never left behind: the dialog stays until it has ended.
    if (running_.load() || thread_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfmCleanDrive::reject() {
    // During a run, Escape and any other reject is ignored, just as closing is.
    if (running_.load() || thread_) return;
    QDialog::reject();
}

void TfmCleanDrive::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    // The background picture is stretched over the whole dialog, whatever its size.
    g.drawPixmap(rect(), background_);
}

} // namespace dorvane::ui
