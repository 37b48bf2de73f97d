#pragma once
// Windows of one fixed size: the window manager is told so, and offers no maximise or
// minimise button for them.

#include <QSize>

class QWidget;

namespace dorvane::ui {

// Call before the window is shown (it sets the window flags). A window that already
// names its title-bar buttons keeps them, less maximise and minimise.
void FixWindowSize(QWidget& window, QSize size);

} // namespace dorvane::ui
