/*
 * Creates a word-wrapped QLabel under the parent, sets its pixel font size and weight, and makes
 * the text white only when asked.
 */
#include "ui/TextLabel.h"

namespace dorvane::ui {

QLabel* TextLabel(QWidget* parent, const QString& text, int pixelSize, bool bold, bool white) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    l->setWordWrap(true);
    if (white) l->setStyleSheet(QStringLiteral("color: white;"));
    return l;
}

} // namespace dorvane::ui
