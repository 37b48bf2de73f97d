#pragma once
// Where the dialogs appear: centred over the main window, or over the screen while the
// main window is hidden.

class QWidget;

namespace dorvane::ui {

void CentreOver(QWidget& dialog, const QWidget* owner);
void CentreOnScreen(QWidget& dialog);

} // namespace dorvane::ui
