#pragma once
// One of the two big step buttons of the header: a picture per state (see
// StepButtonState.h) with a bold white caption, hover pictures, and the default cursor
// while disabled (state 6). Tab reaches it and Enter or Space presses it.

#include <QWidget>

namespace dorvane::ui {

class StepButton final : public QWidget {
    Q_OBJECT
  public:
    explicit StepButton(QWidget* parent = nullptr);

    int State() const { return state_; }
    // Keeps the hovered look while the pointer rests on the button.
    void SetState(int state);
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    QSize sizeHint() const override;

  signals:
    void Clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Enter, Return and Space press it, as a click does.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void ShowState(int state);

    int state_ = 2;
    QString caption_;
};

} // namespace dorvane::ui
