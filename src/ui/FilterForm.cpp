/*
 * Runs the filter dialog over the main window's filter. The constructor builds the controls and
 * their wiring once; each ShowFilter refreshes the captions, loads the controls from the window's
 * filter and runs the dialog modally. Controls are read into and written from a FilterFormState,
 * whose rules decide which controls are enabled and how the state maps to the stored filter. A
 * date edit turns red while its text is not a day, and lastFrom_ and lastTo_ keep each edit's last
 * good day. Set Filter stays open while a checked date range holds a red day.
 */
#include "ui/FilterForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>

#include "app/Session.h"
#include "base/MessageIds.h"
#include "ui/FixedWindow.h"
#include "ui/RawPicture.h"
#include "ui/Ttool.h"

namespace dorvane::ui {

namespace {

// The form is never smaller than kFormSize, and it opens at kOffset from the window's top-left
// corner.
constexpr QSize kFormSize{404, 284};
constexpr QPoint kOffset{300, 130};

// Today as a whole day count on the same scale as the filter's days; the starting value of both
// date edits.
double Today() {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

// The invalid property remembers the red state: ShowControls reads it to leave a bad text in
// place. Turning red off restores the style's own text colour rather than a fixed one.
void SetRed(QLineEdit* edit, bool red) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Text,
               red ? QColor(Qt::red) : edit->style()->standardPalette().color(QPalette::Text));
    edit->setPalette(p);
    edit->setProperty("invalid", red);
}

} // namespace

T_filterForm::T_filterForm(Ttool& window, Session& session)
    : QDialog(&window, Qt::Dialog | Qt::WindowStaysOnTopHint), window_(window), session_(session) {
    setObjectName(QStringLiteral("T_filterForm"));
    background_ = RawPicture(session_.texts, kPicFilterBackground, kFormSize);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(14, 12, 14, 12);
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    nameBox_ = new QCheckBox(this);
    name_ = new QLineEdit(this);
    name_->setMaxLength(255);
    dateBox_ = new QCheckBox(this);
    dateKind_ = new QComboBox(this);
    from_ = new QLabel(this);
    to_ = new QLabel(this);
    fromDate_ = new QLineEdit(this);
    toDate_ = new QLineEdit(this);
    sizeBox_ = new QCheckBox(this);
    sizeMode_ = new QComboBox(this);
    size_ = new QSpinBox(this);
    // Sizes are whole kilobytes up to 999,999, stepped by 100.
    size_->setRange(0, 999'999);
    size_->setSingleStep(100);
    kb_ = new QLabel(this);
    overwritten_ = new QCheckBox(this);
    temporary_ = new QCheckBox(this);
    damaged_ = new QCheckBox(this);
    set_ = new QPushButton(this);
    cancel_ = new QPushButton(this);
    clear_ = new QPushButton(this);
    named(nameBox_, "NameHTMLCheckBox");
    named(name_, "NameAdvEdit");
    named(dateBox_, "DateHTMLCheckBox");
    named(dateKind_, "DateALComboBox");
    named(from_, "FromHTMLStaticText");
    named(to_, "ToHTMLStaticText");
    named(fromDate_, "FromDateDBAdvSpinEdit");
    named(toDate_, "ToDateDBAdvSpinEdit");
    named(sizeBox_, "SizeHTMLCheckBox");
    named(sizeMode_, "SizeALComboBox");
    named(size_, "SizeDBAdvSpinEdit");
    named(overwritten_, "OverwrittenHTMLCheckBox");
    named(temporary_, "TemporaryHTMLCheckBox");
    named(damaged_, "DamagedCheckBox");
    named(set_, "tbSet");
    named(cancel_, "tbCancel");
    named(clear_, "tbClear");
    for (QLineEdit* d : {fromDate_, toDate_}) {
        d->setMaxLength(10);
        d->setMaximumWidth(110);
    }

    grid->addWidget(nameBox_, 0, 0, 1, 4);
    grid->addWidget(name_, 1, 0, 1, 4);
    grid->addWidget(dateBox_, 2, 0, 1, 2);
    grid->addWidget(dateKind_, 2, 2, 1, 2);
    grid->addWidget(from_, 3, 0);
    grid->addWidget(fromDate_, 3, 1);
    grid->addWidget(to_, 3, 2, Qt::AlignRight);
    grid->addWidget(toDate_, 3, 3);
    grid->addWidget(sizeBox_, 4, 0, 1, 2);
    grid->addWidget(sizeMode_, 4, 2);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(size_);
    sizeRow->addWidget(kb_);
    grid->addLayout(sizeRow, 4, 3);
    grid->addWidget(overwritten_, 5, 0, 1, 4);
    grid->addWidget(temporary_, 6, 0, 1, 4);
    grid->addWidget(damaged_, 7, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    buttons->addWidget(set_);
    buttons->addWidget(cancel_);
    grid->addLayout(buttons, 8, 0, 1, 4);
    // Enter anywhere in the dialog runs Set Filter.
    set_->setDefault(true);
    set_->setAutoDefault(true);

    // clicked, unlike toggled, fires only on user clicks, so the setChecked calls in ShowControls
    // do not trigger it; ShowControls calls EnableControls itself.
    connect(nameBox_, &QCheckBox::clicked, this, &T_filterForm::EnableControls);
    connect(dateBox_, &QCheckBox::clicked, this, &T_filterForm::EnableControls);
    connect(sizeBox_, &QCheckBox::clicked, this, &T_filterForm::EnableControls);
    // textEdited fires only for typing, so setText in DateLeft and ShowControls does not re-check
    // the text. editingFinished rewrites a good day in FilterDayText's form and keeps it as the
    // last good day.
    connect(fromDate_, &QLineEdit::textEdited, this, [this] { DateEdited(fromDate_); });
    connect(toDate_, &QLineEdit::textEdited, this, [this] { DateEdited(toDate_); });
    connect(fromDate_, &QLineEdit::editingFinished, this, [this] { DateLeft(fromDate_, lastFrom_); });
    connect(toDate_, &QLineEdit::editingFinished, this, [this] { DateLeft(toDate_, lastTo_); });
    connect(set_, &QPushButton::clicked, this, &T_filterForm::SetFilter);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear_, &QPushButton::clicked, this, &T_filterForm::ClearFilter);

    // Captions come before the size is fixed, so the size hint measures the real texts.
    SetCaptions();
    lastFrom_ = lastTo_ = Today();
    fromDate_->setText(QString::fromStdString(FilterDayText(lastFrom_)));
    toDate_->setText(QString::fromStdString(FilterDayText(lastTo_)));
    size_->setValue(0);
    // Fixing the size here sets the window flags before the dialog is first shown.
    FixWindowSize(*this, sizeHint().expandedTo(kFormSize));
}

void T_filterForm::SetCaptions() {
    const auto t = [this](int m) { return QString::fromStdString(session_.Msg(m)); };
    setWindowTitle(t(msg::FilterCaption));
    nameBox_->setText(t(msg::FilterNamePart));
    dateBox_->setText(t(msg::FilterDateQuestion));
    // Both combos are emptied before refilling, so repeated calls do not duplicate items. This
    // loses their selection, which LoadControls sets again afterwards.
    dateKind_->clear();
    dateKind_->addItems({t(msg::FilterModifiedDate), t(msg::FilterCreatedDate)});
    from_->setText(t(msg::FilterFrom));
    to_->setText(t(msg::FilterTo));
    sizeBox_->setText(t(msg::FilterSizeQuestion));
    sizeMode_->clear();
    sizeMode_->addItems({t(msg::FilterAtLeast), t(msg::FilterAtMost)});
    kb_->setText(t(msg::FilterKb));
    overwritten_->setText(t(msg::FilterHideOverwritten));
    temporary_->setText(t(msg::FilterHideTemporary));
    damaged_->setText(t(msg::HideDamagedFiles));
    set_->setText(t(msg::FilterSet));
    cancel_->setText(t(msg::ButtonCancel));
    clear_->setText(t(msg::FilterClear));
}

int T_filterForm::ShowFilter() {
    // Captions first, because refilling the combos loses their index; then the controls are loaded
    // from the filter.
    SetCaptions();
    LoadControls();
    move(window_.geometry().topLeft() + kOffset);
    // The window is told that the dialog is up for as long as exec blocks.
    window_.PostCode(kCodeFilterShowing, 1);
    const int result = exec();
    window_.PostCode(kCodeFilterShowing, 0);
    return result;
}

void T_filterForm::LoadControls() {
    // Clearing red first lets ShowControls overwrite both date texts from the filter; a red edit
    // would otherwise keep its old text.
    SetRed(fromDate_, false);
    SetRed(toDate_, false);
    ShowControls(LoadFilterForm(window_.Filter(), Today()));
}

void T_filterForm::ShowControls(const FilterFormState& s) {
    nameBox_->setChecked(s.nameOn);
    name_->setText(QString::fromStdString(s.name));
    dateBox_->setChecked(s.dateOn);
    dateKind_->setCurrentIndex(s.dateKind);
    lastFrom_ = s.dateFrom;
    lastTo_ = s.dateTo;
    // A red edit keeps what the user typed so it can be corrected; only lastFrom_ and lastTo_ take
    // the new day.
    if (!fromDate_->property("invalid").toBool())
        fromDate_->setText(QString::fromStdString(FilterDayText(s.dateFrom)));
    if (!toDate_->property("invalid").toBool())
        toDate_->setText(QString::fromStdString(FilterDayText(s.dateTo)));
    sizeBox_->setChecked(s.sizeOn);
    sizeMode_->setCurrentIndex(s.sizeMode);
    size_->setValue(s.sizeKb);
    overwritten_->setChecked(s.hideOverwritten);
    temporary_->setChecked(s.hideTemporary);
    damaged_->setChecked(s.hideDamaged);
    // setChecked does not emit clicked, so the enabled states are updated here.
    EnableControls();
}

void T_filterForm::EnableControls() {
    const FilterFormState s = ReadControls();
    name_->setEnabled(s.NameEnabled());
    for (QWidget* w :
         {static_cast<QWidget*>(dateKind_), static_cast<QWidget*>(fromDate_), static_cast<QWidget*>(toDate_),
          static_cast<QWidget*>(from_), static_cast<QWidget*>(to_)})
        w->setEnabled(s.DateEnabled());
    sizeMode_->setEnabled(s.SizeEnabled());
    size_->setEnabled(s.SizeEnabled());
}

FilterFormState T_filterForm::ReadControls() const {
    FilterFormState s;
    s.nameOn = nameBox_->isChecked();
    s.name = name_->text().toStdString();
    s.dateOn = dateBox_->isChecked();
    // An empty combo reports -1, which is read as the first item.
    s.dateKind = std::max(0, dateKind_->currentIndex());
    // A red date counts as the last good day the edit held.
    s.dateFrom = ParseFilterDay(fromDate_->text().toStdString()).value_or(lastFrom_);
    s.dateTo = ParseFilterDay(toDate_->text().toStdString()).value_or(lastTo_);
    s.sizeOn = sizeBox_->isChecked();
    s.sizeMode = std::max(0, sizeMode_->currentIndex());
    s.sizeKb = size_->value();
    s.hideOverwritten = overwritten_->isChecked();
    s.hideTemporary = temporary_->isChecked();
    s.hideDamaged = damaged_->isChecked();
    return s;
}

void T_filterForm::DateEdited(QLineEdit* edit) {
    // Only the colour follows the text as it is typed. The hint tooltip set by SetFilter is
    // removed once the day parses again.
    const bool red = !ParseFilterDay(edit->text().toStdString());
    SetRed(edit, red);
    if (!red) {
        edit->setToolTip(QString());
        edit->setAccessibleDescription(QString());
    }
}

void T_filterForm::DateLeft(QLineEdit* edit, double& lastGood) {
    const auto day = ParseFilterDay(edit->text().toStdString());
    // A text that is not a day stays as typed, and the last good day stays as it was.
    if (!day) return;
    lastGood = *day;
    edit->setText(QString::fromStdString(FilterDayText(*day)));
}

void T_filterForm::SetFilter() {
    // A day shown in red is no day: setting the filter waits for one, where the user types.
    if (dateBox_->isChecked())
        for (QLineEdit* d : {fromDate_, toDate_})
            if (!ParseFilterDay(d->text().toStdString())) {
                // The first bad edit turns red, gets the hint as tooltip and accessible
                // description, takes focus with its text selected and shows the hint just below
                // it; the dialog stays open.
                SetRed(d, true);
                const QString hint = QString::fromStdString(session_.Msg(msg::FilterDateHint));
                d->setToolTip(hint);
                d->setAccessibleDescription(hint);
                d->setFocus();
                d->selectAll();
                QToolTip::showText(d->mapToGlobal(QPoint(0, d->height())), hint, d);
                return;
            }
    // Only now is the window's filter replaced, from the controls through StoreFilterForm; the
    // posted code has the window refresh its captions.
    window_.Filter() = StoreFilterForm(ReadControls());
    window_.PostCode(kCodeRefreshCaptions);
    accept();
}

void T_filterForm::ClearFilter() {
    // Starts from the current controls so that ClearFilterForm works on the present state, then
    // applies the result through the same checks as Set Filter.
    FilterFormState s = ReadControls();
    ClearFilterForm(s);
    ShowControls(s);
    SetFilter();
}

void T_filterForm::paintEvent(QPaintEvent* event) {
    QPainter g(this);
    // The background is stretched over the whole dialog before the base class paints.
    g.drawPixmap(rect(), background_);
    QDialog::paintEvent(event);
}

} // namespace dorvane::ui
