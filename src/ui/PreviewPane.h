#pragma once
// The preview pane: the picture a preview drew, or the text saying why there is none.

#include <QImage>
#include <QScrollArea>

class QLabel;

namespace dorvane::ui {

class PreviewPane final : public QScrollArea {
    Q_OBJECT
  public:
    explicit PreviewPane(QWidget* parent = nullptr);

    void Clear();
    void ShowMessage(const QString& text);
    void ShowImage(const QImage& image);
    QString Message() const;
    QSize PictureSize() const;
    // The width a preview may use: the pane's less 30 pixels and its vertical scroll bar.
    int AvailableWidth() const;

  signals:
    void Resized();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* message_ = nullptr;
    QLabel* picture_ = nullptr;
    QImage image_;
};

} // namespace dorvane::ui
