#pragma once
// A button drawn as a picture with a bold white caption on it, the look of the
// summaries', reminder's and About window's buttons.

#include <QAbstractButton>
#include <QPixmap>

namespace dorvane::ui {

class PictureButton final : public QAbstractButton {
    Q_OBJECT
  public:
    PictureButton(const QPixmap& picture, const QString& caption, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPixmap picture_;
};

} // namespace dorvane::ui
