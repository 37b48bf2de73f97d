/*
 * Builds a horizontal row of clickable labels, each added by AddLink and known afterwards by its
 * index in links_. The bar filters every label's events itself. Hovering an enabled label places
 * one shared underline frame under it. A left-button release inside the label, or Return, Enter or
 * Space while it has focus, emits Activated with that index. The text, enabled and visible setters
 * act on the label behind an id, so an id must come from AddLink.
 */
#include "ui/LinkBar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "ui/AccessibleControls.h"
#include "ui/Artwork.h"

namespace dorvane::ui {

namespace {
constexpr int kUnderlineHeight = 3;
}

LinkBar::LinkBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 14, 6);
    row->setSpacing(22);
    // The trailing stretch keeps the links packed to the left, and AddLink inserts each new link
    // before it.
    row->addStretch(1);
    underline_ = new QFrame(this);
    underline_->setFixedHeight(kUnderlineHeight);
    underline_->setAutoFillBackground(true);
    QPalette p = underline_->palette();
    p.setColor(QPalette::Window, art::kLinkUnderline);
    underline_->setPalette(p);
    // The underline stays hidden until the mouse enters an enabled link.
    underline_->hide();
    setFixedHeight(30);
}

int LinkBar::AddLink(const QString& text) {
    auto* link = new QLabel(text, this);
    link->setAccessibleName(text);
    link->setCursor(Qt::PointingHandCursor);
    // Tab reaches a link (a click leaves the focus where it was); the focused one is
    // underlined in the underline's colour.
    link->setFocusPolicy(Qt::TabFocus);
    MarkPressable(*link, QAccessible::Link);
    link->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; "
                                       "border-bottom: 2px solid transparent; } "
                                       "QLabel:focus { border-bottom-color: rgb(0,255,134); } "
                                       "QLabel:disabled { color: rgb(140,150,170); }"));
    link->installEventFilter(this);
    auto* row = static_cast<QHBoxLayout*>(layout());
    // count() - 1 is the stretch's index, so each new link goes just before it, to the right of
    // the previous links.
    row->insertWidget(row->count() - 1, link);
    links_.push_back(link);
    // The id is the index in links_. The class has no removal, so ids stay stable.
    return static_cast<int>(links_.size()) - 1;
}

void LinkBar::SetText(int id, const QString& text) {
    Link(id)->setText(text);
    Link(id)->setAccessibleName(text);
}

void LinkBar::SetLinkEnabled(int id, bool enabled) {
    Link(id)->setEnabled(enabled);
    Link(id)->setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    // The underline keeps no reference to its link, so the link is recognised by its x matching
    // the underline's x, and only then is the underline hidden.
    if (!enabled && underline_->isVisible() && underline_->x() == Link(id)->x()) underline_->hide();
}

void LinkBar::SetLinkVisible(int id, bool visible) {
    Link(id)->setVisible(visible);
}

bool LinkBar::LinkEnabled(int id) const {
    return Link(id)->isEnabled();
}

bool LinkBar::eventFilter(QObject* watched, QEvent* event) {
    auto* link = qobject_cast<QLabel*>(watched);
    if (!link) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        if (link->isEnabled()) {
            // The underline sits two pixels below the label's bottom edge and spans its width;
            // raise keeps it above the sibling labels.
            underline_->setGeometry(link->x(), link->geometry().bottom() + 2, link->width(),
                                    kUnderlineHeight);
            underline_->show();
            underline_->raise();
        }
        break;
    case QEvent::Leave:
        underline_->hide();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) break;
        if (link->isEnabled())
            for (std::size_t i = 0; i < links_.size(); ++i)
                if (links_[i] == link) emit Activated(static_cast<int>(i));
        // Activation keys are consumed even on a disabled link, so the label never receives them.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && link->isEnabled() &&
            link->rect().contains(me->position().toPoint())) {
            for (std::size_t i = 0; i < links_.size(); ++i)
                if (links_[i] == link) emit Activated(static_cast<int>(i));
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void LinkBar::paintEvent(QPaintEvent*) {
    QPainter g(this);
    QLinearGradient grad(0, 0, 0, height());
    grad.setColorAt(0, art::kHeaderBottom);
    grad.setColorAt(1, art::kHeaderBottom.darker(120));
    g.fillRect(rect(), grad);
}

} // namespace dorvane::ui
