#include "ui/FixedWindow.h"

#include <QWidget>

namespace dorvane::ui {

void FixWindowSize(QWidget& window, QSize size) {
    Qt::WindowFlags f = window.windowFlags();
    // A borderless window has no buttons to take away (and title hints would give it a frame).
    if (!f.testFlag(Qt::FramelessWindowHint)) {
        // Without the customise hint the platform adds its default buttons, maximise among them.
        if (!f.testFlag(Qt::CustomizeWindowHint))
            f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint;
        f &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowFullscreenButtonHint);
        window.setWindowFlags(f | Qt::MSWindowsFixedSizeDialogHint);
    }
    window.setFixedSize(size);
}

} // namespace dorvane::ui
