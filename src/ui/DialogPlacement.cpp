/*
 * Moves a dialog so its centre matches the centre of a visible owner's frame. Without a visible
 * owner, the dialog is centred on the available area of its own screen or the primary screen.
 */
#include "ui/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace dorvane::ui {

void CentreOver(QWidget& dialog, const QWidget* owner) {
    if (!owner || !owner->isVisible()) {
        CentreOnScreen(dialog);
        return;
    }
    const QRect o = owner->frameGeometry();
    // The dialog's current width and height are used, so its size must be final before this call.
    dialog.move(o.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

void CentreOnScreen(QWidget& dialog) {
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the dialog's position is left unchanged.
    if (!screen) return;
    const QRect r = screen->availableGeometry();
    dialog.move(r.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

} // namespace dorvane::ui
