/*
 * Draws a QAbstractButton from the step-button state pictures. The state number moves through
 * StepSet, StepEnter and StepLeave, so hovering and SetState calls agree. The disabled state also
 * disables the button, while clicks, keyboard presses and isDown come from QAbstractButton.
 */
#include "ui/StatePictureButton.h"

#include <QPainter>

#include "ui/Artwork.h"
#include "ui/StepButtonState.h"

namespace dorvane::ui {

StatePictureButton::StatePictureButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(16);
    setFont(f);
}

QSize StatePictureButton::sizeHint() const {
    // The caption plus 24 pixels each side and 10 above and below, never under 170 by 42. A 150 by
    // 20 caption gives 198 by 42.
    const QSize caption = fontMetrics().size(Qt::TextSingleLine, text()) + QSize(48, 20);
    return caption.expandedTo(QSize(170, 42));
}

void StatePictureButton::SetState(int state) {
    // While the pointer rests on a button showing 1, setting 2 stores the hovered 3.
    state_ = StepSet(state_, state);
    setEnabled(state_ != kStepDisabled);
    setCursor(state_ == kStepDisabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void StatePictureButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    state_ = StepEnter(state_);
    update();
}

void StatePictureButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    state_ = StepLeave(state_);
    update();
}

void StatePictureButton::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.drawPixmap(rect(), art::StepPicture(state_, size()));
    // A translucent dark wash marks the pressed button; there is no separate pressed picture.
    if (isDown()) g.fillRect(rect(), QColor(0, 0, 0, 40));
    g.setFont(font());
    g.setPen(Qt::white);
    g.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        g.setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DotLine));
        // Dotted focus frame inset about 4 pixels inside the edge.
        g.drawRect(rect().adjusted(4, 4, -5, -5));
    }
}

} // namespace dorvane::ui
