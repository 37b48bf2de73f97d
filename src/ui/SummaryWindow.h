#pragma once
// The frame shared by the scan and recovery summaries: a borderless 560 by 300 window
// with its background picture and a close picture. Shown modally without a nested loop
// and destroyed when it closes; the main window is told while it is open.

#include <QDialog>
#include <QPixmap>

class QLabel;
class QVBoxLayout;

namespace dorvane {
class Texts;
}

namespace dorvane::ui {

class Ttool;

class SummaryWindow : public QDialog {
    Q_OBJECT
  public:
    // Centres the window over the main window and shows it.
    void ShowOver();

  protected:
    // showingCode: the main window's code for this window.
    SummaryWindow(Ttool& window, const Texts& texts, int background, int showingCode);
    void paintEvent(QPaintEvent* event) override;

    QLabel* AddLine(const QString& text, int pixelSize, bool bold = false);
    QVBoxLayout* Column() const { return column_; }
    const Texts& texts_;

  private:
    Ttool& window_;
    QPixmap background_;
    QVBoxLayout* column_ = nullptr;
    int showingCode_;
};

} // namespace dorvane::ui
