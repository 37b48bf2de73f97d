#pragma once
// The found-file list: a table over FileListModel with a select-all box over the first
// header, check toggling by click (Shift for ranges) and Space, sorting by header click,
// and the column-width rules (the last column takes what is left; the first two
// remember their widths).

#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <array>
#include <optional>

#include "ui/ListColumns.h"

class QCheckBox;

namespace dorvane::ui {

class FileListView final : public QTableView {
    Q_OBJECT
  public:
    explicit FileListView(QWidget* parent = nullptr);

    // After setModel: widths of the first two columns (cw0, cw1; 0 for the default).
    void SetupColumns(int nameWidth, int pathWidth);
    void SetSelectAllChecked(bool checked); // no click action
    void SetSelectAllVisible(bool visible);
    QCheckBox* SelectAllBox() const { return selectAll_; }
    // The sort the list shows (-1: none), without asking for a sort.
    void ShowSort(int column, int direction);
    std::optional<int> FocusedRow() const;
    void FitFillColumn();
    // The texts a column shows, in the current language: the column is made wide enough
    // for the longest of them (and its header) in the list's font.
    void SetColumnSamples(int column, const QStringList& samples);

  signals:
    void CheckClicked(int row, bool shift);
    void SelectAllClicked(bool checked);
    void SortRequested(int column, int direction); // direction 0 ascending, 1 descending
    void NameColumnsResized(int nameWidth, int pathWidth);
    void FocusLeft(std::optional<int> row);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void ApplyColumns();
    void PlaceSelectAll();
    void SectionResized(int section, int oldSize, int newSize);
    void HeaderClicked(int section);
    void ResizeSettled();

    QCheckBox* selectAll_ = nullptr;
    QTimer resizeSettle_;
    bool nameColumnsChanged_ = false;
    bool fitting_ = false;
    int nameWidth_ = 0;
    int pathWidth_ = 0;
    std::array<QStringList, kColFill> samples_;
    std::array<int, kColFill> widened_{}; // widths the user dragged the other columns to
    int sortColumn_ = -1;
    int sortDirection_ = 0;
};

} // namespace dorvane::ui
