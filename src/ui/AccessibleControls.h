#pragma once
// Screen readers see the window's drawn controls as what they are: a widget marked with
// MarkPressable (the step buttons, the link bar's links) is announced in the given role,
// with a press action that does what Space does.

#include <QAccessible>

class QPainter;
class QRect;
class QWidget;

namespace dorvane::ui {

// Installs the accessibility factory once per process.
void InstallAccessibleControls();

// role: QAccessible::Button or QAccessible::Link.
void MarkPressable(QWidget& widget, QAccessible::Role role);

// The keyboard focus of a drawn control: a dotted frame inside rect.
void DrawFocusRing(QPainter& g, const QRect& rect);

} // namespace dorvane::ui
