#pragma once
// Pictures for the README: a window as the screen shows it, with the window manager's
// frame when there is one, so that its title-bar buttons and anything the X server
// draws differently from the widget (translucency without a compositor) are seen.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace dorvane::ui::test {

inline bool SaveWindowPicture(QWidget& window, const QString& path) {
    QTest::qWait(200);
    QPixmap shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (QScreen* screen = window.screen()) {
            const QRect f = window.frameGeometry();
            shot = screen->grabWindow(0, f.x(), f.y(), f.width(), f.height());
            // Scaled, the frame's edges are rounded to whole logical pixels: trim what that
            // adds of the window behind.
            const int extra = static_cast<int>(shot.devicePixelRatio()) - 1;
            if (extra > 0 && !shot.isNull())
                shot = shot.copy(shot.rect().adjusted(extra, extra, -extra, -extra));
        }
    if (shot.isNull()) shot = window.grab();
    // Highest compression: these are committed.
    return shot.save(path, "PNG", 0);
}

} // namespace dorvane::ui::test
