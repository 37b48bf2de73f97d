#pragma once
// The splash window: shown at start-up until two seconds after the main window exists,
// and again as the About window with a border and a "Close" button. Hidden, not
// destroyed, when it goes.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QLabel;
class QAbstractButton;

namespace dorvane {
class Texts;
}

namespace dorvane::ui {

class TfSplash final : public QWidget {
    Q_OBJECT
  public:
    explicit TfSplash(const Texts& texts, QWidget* parent = nullptr);

    // Start-up: centred on the screen and on top.
    void ShowAtStart();
    // The main window exists: the splash goes after 2,000 ms.
    void MainWindowExists();
    // About: with a border and "Close", centred over the main window.
    void ShowAbout(QWidget* mainWindow);
    QAbstractButton* CloseButton() const { return close_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Esc closes the About window, as its "Close" does.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPixmap background_;
    QTimer timer_;
    QAbstractButton* close_ = nullptr;
};

} // namespace dorvane::ui
