/*
 * Answers the Asker questions with Qt's standard modal dialogs, each parented to the widget given
 * at construction. Every method blocks until the user responds, and a cancel becomes false or an
 * empty optional.
 */
#include "ui/Asker.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <algorithm>

namespace dorvane::ui {

bool DialogAsker::YesNo(const QString& text, const QString& caption) {
    // Closing the box counts as No, as does any answer other than Yes.
    return QMessageBox::question(parent_, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void DialogAsker::Message(const QString& text, const QString& caption, LogKind kind) {
    switch (kind) {
    case LogKind::Error:
        QMessageBox::critical(parent_, caption, text);
        break;
    case LogKind::Warning:
        QMessageBox::warning(parent_, caption, text);
        break;
    case LogKind::Info:
        QMessageBox::information(parent_, caption, text);
        break;
    }
}

std::optional<QString> DialogAsker::Text(const QString& title, const QString& prompt, const QString& value) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, value, &ok);
    // ok tells a cancel apart from an accepted empty text, which is returned as it is.
    if (!ok) return std::nullopt;
    return text;
}

std::optional<std::pair<QString, int>> DialogAsker::SaveFile(const QString& proposed,
                                                             const QStringList& filters) {
    // The first filter is preselected, and the dialog writes the chosen one back here.
    QString chosen = filters.value(0);
    const QString name = QFileDialog::getSaveFileName(parent_, QString(), proposed,
                                                      filters.join(QStringLiteral(";;")), &chosen);
    if (name.isEmpty()) return std::nullopt;
    // A chosen filter that is not in the list gives index -1, which is reported as 0.
    return std::make_pair(name, std::max<int>(0, static_cast<int>(filters.indexOf(chosen))));
}

std::optional<QString> DialogAsker::OpenFile(const QStringList& filters) {
    const QString name =
        QFileDialog::getOpenFileName(parent_, QString(), QString(), filters.join(QStringLiteral(";;")));
    if (name.isEmpty()) return std::nullopt;
    return name;
}

} // namespace dorvane::ui
