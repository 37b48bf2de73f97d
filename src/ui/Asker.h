#pragma once
// The window's questions and message boxes, behind one interface so that tests answer
// them without a modal dialog.

#include <QString>
#include <QStringList>
#include <optional>

#include "base/Report.h"

class QWidget;

namespace dorvane::ui {

class Asker {
  public:
    virtual ~Asker() = default;
    // Yes/No with No as the default button; true for Yes.
    virtual bool YesNo(const QString& text, const QString& caption) = 0;
    virtual void Message(const QString& text, const QString& caption, LogKind kind) = 0;
    // A new text; nothing when cancelled.
    virtual std::optional<QString> Text(const QString& title, const QString& prompt,
                                        const QString& value) = 0;
    // A file name to save to and the index of the chosen filter; nothing when cancelled.
    virtual std::optional<std::pair<QString, int>> SaveFile(const QString& proposed,
                                                            const QStringList& filters) = 0;
    // An existing file to read; nothing when cancelled.
    virtual std::optional<QString> OpenFile(const QStringList& filters) = 0;
};

// Message boxes and standard dialogs over parent.
class DialogAsker final : public Asker {
  public:
    explicit DialogAsker(QWidget* parent) : parent_(parent) {}
    bool YesNo(const QString& text, const QString& caption) override;
    void Message(const QString& text, const QString& caption, LogKind kind) override;
    std::optional<QString> Text(const QString& title, const QString& prompt, const QString& value) override;
    std::optional<std::pair<QString, int>> SaveFile(const QString& proposed,
                                                    const QStringList& filters) override;
    std::optional<QString> OpenFile(const QStringList& filters) override;

  private:
    QWidget* parent_;
};

} // namespace dorvane::ui
