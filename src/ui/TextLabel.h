#pragma once
// The wrapped text labels of the dialogs, in one size and weight each.

#include <QLabel>

namespace dorvane::ui {

// A word-wrapped label; white text for the dialogs' dark backgrounds when asked.
QLabel* TextLabel(QWidget* parent, const QString& text, int pixelSize, bool bold, bool white = false);

} // namespace dorvane::ui
