/*
 * Gives widgets marked by MarkPressable an accessibility interface of their own. Marking stores a
 * role as a dynamic property, and the factory, installed once per process, builds a
 * PressableAccessible for any widget that carries it. That interface adds a press action that
 * delivers a Space key press, and reports a step button in its disabled picture as disabled.
 */
#include "ui/AccessibleControls.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include "ui/StepButton.h"
#include "ui/StepButtonState.h"

namespace dorvane::ui {

namespace {

// The role is stored as an int; whether the property is present at all decides if the factory
// answers for a widget.
constexpr const char* kRoleProperty = "dorvanePressRole";

class PressableAccessible final : public QAccessibleWidget {
  public:
    PressableAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A step button in its disabled picture is still an enabled widget.
        if (const auto* step = qobject_cast<const StepButton*>(widget());
            step && step->State() == kStepDisabled)
            s.disabled = true;
        return s;
    }
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString& name) override {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Sent synchronously through sendEvent, so the widget has handled the key before doAction
        // returns.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    // Returning null leaves the object to Qt's other factories and default interfaces.
    if (!w) return nullptr;
    const QVariant role = w->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    return new PressableAccessible(w, static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void InstallAccessibleControls() {
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

void MarkPressable(QWidget& widget, QAccessible::Role role) {
    InstallAccessibleControls();
    widget.setProperty(kRoleProperty, static_cast<int>(role));
}

void DrawFocusRing(QPainter& g, const QRect& rect) {
    g.save();
    QPen pen(Qt::white, 2, Qt::DotLine);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    // The frame is inset 3 pixels on each side so the 2-pixel pen stays inside the control's edge.
    g.drawRoundedRect(QRectF(rect).adjusted(3, 3, -3, -3), 4, 4);
    g.restore();
}

} // namespace dorvane::ui
