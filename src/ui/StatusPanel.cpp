/*
 * Builds a status column: a bold header, a non-selectable list used as a log, and beneath them a
 * progress row with a label, a 0..100 bar and a Stop button. The progress row starts hidden.
 * Callers add, replace or remove log lines by index, drive the bar with SetProgress, show or hide
 * the progress row, and enable Stop while work can be stopped. A Stop click only re-emits
 * StopClicked. The header, progress label and Stop button stay blank until SetTexts gives them
 * their texts.
 */
#include "ui/StatusPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Report.h"

namespace dorvane::ui {

StatusPanel::StatusPanel(QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    header_ = new QLabel(this);
    header_->setStyleSheet(
        QStringLiteral("QLabel { background: rgb(226,232,244); padding: 3px 6px; font-weight: bold; }"));
    log_ = new QListWidget(this);
    log_->setSelectionMode(QAbstractItemView::NoSelection);
    log_->setUniformItemSizes(true);
    log_->setWordWrap(false);
    col->addWidget(header_);
    col->addWidget(log_, 1);

    progressPanel_ = new QWidget(this);
    auto* row = new QHBoxLayout(progressPanel_);
    row->setContentsMargins(6, 2, 6, 4);
    progressLabel_ = new QLabel(progressPanel_);
    bar_ = new QProgressBar(progressPanel_);
    bar_->setRange(0, 100);
    bar_->setTextVisible(true);
    stop_ = new QPushButton(progressPanel_);
    // Stop starts disabled; only SetStopEnabled turns it on.
    stop_->setEnabled(false);
    row->addWidget(progressLabel_);
    row->addWidget(bar_, 1);
    row->addWidget(stop_);
    col->addWidget(progressPanel_);
    // Hidden until ShowProgressPanel(true); ProgressPanelShown reads this flag.
    progressPanel_->hide();
    connect(stop_, &QPushButton::clicked, this, &StatusPanel::StopClicked);
}

void StatusPanel::SetTexts(const QString& header, const QString& progress, const QString& stop) {
    header_->setText(header);
    // The header and progress texts also serve as the accessible names of the list and the bar.
    log_->setAccessibleName(header);
    progressLabel_->setText(progress);
    bar_->setAccessibleName(progress);
    stop_->setText(stop);
}

int StatusPanel::AddLine(const QString& text, int kind) {
    // Text is trimmed. Error lines are red, Warning lines amber, and any other kind keeps the
    // default colour.
    auto* item = new QListWidgetItem(text.trimmed());
    if (kind == static_cast<int>(LogKind::Error))
        item->setForeground(QColor(190, 20, 20));
    else if (kind == static_cast<int>(LogKind::Warning))
        item->setForeground(QColor(170, 100, 0));
    log_->addItem(item);
    log_->scrollToItem(item);
    // Index of the new line, usable with Line and RemoveLine until an earlier line is removed.
    return log_->count() - 1;
}

void StatusPanel::ReplaceLast(const QString& text) {
    // On an empty log the text becomes a new Info line instead.
    if (log_->count() == 0) {
        AddLine(text, static_cast<int>(LogKind::Info));
        return;
    }
    log_->item(log_->count() - 1)->setText(text.trimmed());
}

void StatusPanel::RemoveLine(int line) {
    // Out-of-range indexes are ignored; takeItem gives up the item, so it is deleted here.
    if (line >= 0 && line < log_->count()) delete log_->takeItem(line);
}

int StatusPanel::LineCount() const {
    return log_->count();
}

QString StatusPanel::Line(int line) const {
    return line >= 0 && line < log_->count() ? log_->item(line)->text() : QString();
}

void StatusPanel::SetProgress(int percent) {
    // Values outside the bar's range clamp: -5 shows 0 and 130 shows 100.
    bar_->setValue(std::clamp(percent, 0, 100));
}

void StatusPanel::ShowProgressPanel(bool shown) {
    progressPanel_->setVisible(shown);
}

bool StatusPanel::ProgressPanelShown() const {
    // Uses isHidden rather than isVisible, so the answer reflects the panel's own flag even while
    // the whole status panel is off screen.
    return !progressPanel_->isHidden();
}

void StatusPanel::SetStopEnabled(bool enabled) {
    stop_->setEnabled(enabled);
}

} // namespace dorvane::ui
