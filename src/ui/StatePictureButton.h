#pragma once
// A push button drawn with the step buttons' pictures (one per state, with the hover
// rules of StepButtonState.h) and a bold white caption, usable from the keyboard: the
// clean-drive dialog's start and stop button.

#include <QAbstractButton>

namespace dorvane::ui {

class StatePictureButton final : public QAbstractButton {
    Q_OBJECT
  public:
    explicit StatePictureButton(QWidget* parent = nullptr);
    int State() const { return state_; }
    // 0 the "stop" look, 2 the "start" look, 6 disabled (which also disables the button).
    void SetState(int state);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    int state_ = 2;
};

} // namespace dorvane::ui
