/*
 * Draws a plain QWidget as a clickable step button. The state number picks the picture through the
 * StepButtonState rules, and the caption is painted with a one-pixel shadow. Clicked fires on a
 * left release inside the button or on Enter, Return or Space, never while the state is the
 * disabled 6. ShowState is where the state is stored, and it keeps the cursor and focus policy in
 * line with it.
 */
#include "ui/StepButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/AccessibleControls.h"
#include "ui/Artwork.h"
#include "ui/StepButtonState.h"

namespace dorvane::ui {

StepButton::StepButton(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches it; a click does not take the focus from the box being edited.
    setFocusPolicy(Qt::TabFocus);
    MarkPressable(*this, QAccessible::Button);
}

QSize StepButton::sizeHint() const {
    return {170, 46};
}

void StepButton::SetState(int state) {
    // StepSet keeps the hovered form while the pointer is on the button: current 3 and wanted 4
    // give 5.
    ShowState(StepSet(state_, state));
}

void StepButton::ShowState(int state) {
    state_ = state;
    setCursor(state_ == kStepDisabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // A disabled button leaves the Tab order.
    setFocusPolicy(state_ == kStepDisabled ? Qt::NoFocus : Qt::TabFocus);
    update();
}

void StepButton::SetCaption(const QString& caption) {
    caption_ = caption;
    setAccessibleName(caption);
    update();
}

void StepButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    ShowState(StepEnter(state_));
}

void StepButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    ShowState(StepLeave(state_));
}

void StepButton::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the button before release does not click; the press itself is not
    // tracked.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        state_ != kStepDisabled)
        emit Clicked();
}

void StepButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (state_ != kStepDisabled) emit Clicked();
        // Accepted even when disabled, so the key does not travel on to the parent.
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void StepButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints so the focus ring appears or disappears.
    update();
}

void StepButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void StepButton::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.drawPixmap(0, 0, art::StepPicture(state_, size()));
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(17);
    g.setFont(f);
    g.setPen(QColor(0, 0, 0, 90));
    // A translucent black copy one pixel down and right, then the white caption over it.
    g.drawText(rect().translated(1, 1), Qt::AlignCenter, caption_);
    g.setPen(Qt::white);
    g.drawText(rect(), Qt::AlignCenter, caption_);
    if (hasFocus()) DrawFocusRing(g, rect());
}

} // namespace dorvane::ui
