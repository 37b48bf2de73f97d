#pragma once
// The status log (one read-only column headed "Status") with the progress panel under
// it: the label "Progress", a bar 0..100 and the Stop button.

#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace dorvane::ui {

class StatusPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit StatusPanel(QWidget* parent = nullptr);

    // Returns the new line's number.
    int AddLine(const QString& text, int kind);
    void ReplaceLast(const QString& text);
    void RemoveLine(int line);
    int LineCount() const;
    QString Line(int line) const;
    void SetProgress(int percent);
    void ShowProgressPanel(bool shown);
    bool ProgressPanelShown() const;
    void SetStopEnabled(bool enabled);
    void SetTexts(const QString& header, const QString& progress, const QString& stop);
    QPushButton* StopButton() const { return stop_; }
    QProgressBar* Bar() const { return bar_; }

  signals:
    void StopClicked();

  private:
    QLabel* header_ = nullptr;
    QListWidget* log_ = nullptr;
    QWidget* progressPanel_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* stop_ = nullptr;
};

} // namespace dorvane::ui
