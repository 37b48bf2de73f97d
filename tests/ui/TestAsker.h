#pragma once
// An Asker that answers without a dialog and keeps what it was asked.

#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "ui/Asker.h"

namespace dorvane::ui::test {

class TestAsker final : public Asker {
  public:
    bool YesNo(const QString& text, const QString&) override {
        questions << text;
        if (onAsk) onAsk();
        return yes;
    }
    void Message(const QString& text, const QString&, LogKind) override { messages << text; }
    std::optional<QString> Text(const QString&, const QString&, const QString&) override { return newName; }
    std::optional<std::pair<QString, int>> SaveFile(const QString& proposed, const QStringList&) override {
        proposedNames << proposed;
        return std::make_pair(saveAs, saveFilter);
    }
    std::optional<QString> OpenFile(const QStringList&) override { return openPath; }
    bool yes = true;
    // Runs while a question is open, as a real box would let the window's events run.
    std::function<void()> onAsk;
    QStringList questions, messages, proposedNames;
    std::optional<QString> newName;
    QString saveAs;
    std::optional<QString> openPath;
    int saveFilter = 0;
};

} // namespace dorvane::ui::test
