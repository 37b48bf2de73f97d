#pragma once
// A small "please wait" window with an endless progress bar and one status line, for
// the update download; its owner changes the status and closes it.

#include <QDialog>

class QLabel;

namespace dorvane {
class Texts;
}

namespace dorvane::ui {

class TfmSendProgress final : public QDialog {
    Q_OBJECT
  public:
    explicit TfmSendProgress(const Texts& texts, QWidget* parent = nullptr);
    void SetStatus(const QString& text);
    QString Status() const;

  private:
    QLabel* status_ = nullptr;
};

} // namespace dorvane::ui
