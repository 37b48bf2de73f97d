#pragma once
// The found-file list as a table model: it holds no rows of its own but reads the
// catalogue's current view when the view asks for a row, so a list of millions of
// records costs nothing until it is drawn.

#include <QAbstractTableModel>

namespace dorvane {
class Catalogue;
class Texts;
struct FileInfo;
} // namespace dorvane

namespace dorvane::ui {

class FileListModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    FileListModel(Catalogue& catalogue, const Texts& texts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The catalogue's view was rebuilt (or emptied): the list starts over.
    void ViewChanged();
    // While cleared (during a scan) the list shows no rows and reads nothing.
    void SetCleared(bool cleared);
    bool Cleared() const { return cleared_; }
    // Rows first..last changed their check or name.
    void RowsChanged(int first, int last);
    void AllRowsChanged();

  private:
    // "Verified", or "Damaged: JPEG ends at row 412 of 768".
    QString ContentText(const FileInfo& f) const;

    Catalogue& catalogue_;
    const Texts& texts_;
    bool cleared_ = false;
    int rows_ = 0;
};

// "yyyy-mm-dd hh:nn" of a local date-time in days since 1899-12-30; empty for 0.
QString ListDateText(double dateTime);

} // namespace dorvane::ui
