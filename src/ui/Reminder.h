#pragma once
// The exit reminder: before the program closes, an offer to run a SmartScan or a
// DeepScan instead.

#include <QDialog>
#include <QPixmap>

#include "ui/Ttool.h"

namespace dorvane {
class Texts;
}

namespace dorvane::ui {

class TfmReminder final : public QDialog {
    Q_OBJECT
  public:
    // The window's results.
    enum Result : int { kContinueClosing = 1, kStay = 2, kSmartScan = 6, kDeepScan = 10 };

    TfmReminder(QWidget* owner, const Texts& texts);
    // Runs it modally over the owner; closing it by its title bar keeps the program open.
    ExitAnswer Ask();
    static ExitAnswer AnswerOf(int result);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* TypeIcons(const QString& list, int lineHeight);

    QWidget* owner_;
    QPixmap background_;
};

} // namespace dorvane::ui
