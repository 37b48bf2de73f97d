/*
 * Paints a button as its picture stretched over the whole widget, darkened while pressed, with the
 * caption centred on top and a focus ring while it has focus; Return and Enter click it just as
 * Space does.
 */
#include "ui/PictureButton.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/AccessibleControls.h"

namespace dorvane::ui {

PictureButton::PictureButton(const QPixmap& picture, const QString& caption, QWidget* parent)
    : QAbstractButton(parent), picture_(picture) {
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

QSize PictureButton::sizeHint() const {
    // Sized to the caption, never smaller than the picture.
    const QSize caption = fontMetrics().size(Qt::TextSingleLine, text()) + QSize(32, 16);
    return caption.expandedTo(picture_.size());
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawPixmap(rect(), picture_);
    if (isDown()) g.fillRect(rect(), QColor(0, 0, 0, 40));
    g.setPen(Qt::white);
    g.setFont(font());
    // The caption shifts one pixel right and down while the button is pressed, which gives a
    // pushed look.
    g.drawText(rect().translated(isDown() ? 1 : 0, isDown() ? 1 : 0), Qt::AlignCenter, text());
    if (hasFocus()) DrawFocusRing(g, rect());
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    // Space presses it already; Enter does too, as on a dialog's buttons.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace dorvane::ui
