/*
 * Turns a QTableView into the found-file list. Rows have one fixed height. Only the name and path
 * columns can be dragged, the middle columns have fixed widths, and the last column is refitted to
 * the leftover width on each resize. A check box parented to the header's viewport acts as
 * select-all and is moved on every sideways scroll. Dragging a border suspends sorting until a
 * single-shot timer settles, then reports the widths once. Left clicks on the name column and the
 * Space key become CheckClicked signals.
 */
#include "ui/FileListView.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "ui/ListColumns.h"

namespace dorvane::ui {

namespace {
// After a column border is dragged, header clicks sort again this much later.
constexpr int kResizeSettleMs = 100;
// Left edge of the select-all box in header coordinates before sideways scrolling; the spaces
// before the name caption leave room for it.
constexpr int kSelectAllX = 6;
} // namespace

FileListView::FileListView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Fixed row heights: the view never measures rows, whatever their number.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* h = horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(-1, Qt::AscendingOrder);
    h->setStretchLastSection(false);
    // A zero minimum lets the fill column shrink to nothing when the other columns take the whole
    // width.
    h->setMinimumSectionSize(0);
    connect(h, &QHeaderView::sectionClicked, this, &FileListView::HeaderClicked);
    connect(h, &QHeaderView::sectionResized, this, &FileListView::SectionResized);

    selectAll_ = new QCheckBox(h->viewport());
    selectAll_->setFocusPolicy(Qt::NoFocus);
    connect(selectAll_, &QCheckBox::clicked, this, &FileListView::SelectAllClicked);

    resizeSettle_.setSingleShot(true);
    resizeSettle_.setInterval(kResizeSettleMs);
    connect(&resizeSettle_, &QTimer::timeout, this, &FileListView::ResizeSettled);
}

void FileListView::SetupColumns(int nameWidth, int pathWidth) {
    // model() is used below, so this must follow setModel. UniqueConnection keeps repeated calls
    // from running ApplyColumns more than once per reset.
    nameWidth_ = StoredColumnWidth(nameWidth, kDefaultNameWidth);
    pathWidth_ = StoredColumnWidth(pathWidth, kDefaultPathWidth);
    // A new view resets the header's sections: the widths are put back each time.
    connect(model(), &QAbstractItemModel::modelReset, this, &FileListView::ApplyColumns,
            Qt::UniqueConnection);
    ApplyColumns();
}

void FileListView::ApplyColumns() {
    QHeaderView* h = horizontalHeader();
    // fitting_ marks these resizes as the view's own, so SectionResized neither suspends sorting
    // nor records them as user widths.
    fitting_ = true;
    h->setSectionResizeMode(kColName, QHeaderView::Interactive);
    h->setSectionResizeMode(kColPath, QHeaderView::Interactive);
    h->resizeSection(kColName, nameWidth_);
    h->resizeSection(kColPath, pathWidth_);
    // The fixed widths are for the classic 8-point font; a larger system font widens the
    // date columns so that a whole date fits.
    const int dateWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + 16;
    // Columns from kColStatus on take the fixed widths, and the two date columns take whichever is
    // wider. With a sample date 100 px wide the date width is 116, so a fixed 110 becomes 116.
    for (int i = 0; i < static_cast<int>(kFixedWidths.size()); ++i) {
        const int column = kColStatus + i;
        const bool date = column == kColCreated || column == kColModified;
        const int width = kFixedWidths[static_cast<std::size_t>(i)];
        h->setSectionResizeMode(column, QHeaderView::Fixed);
        h->resizeSection(column, date ? std::max(width, dateWidth) : width);
    }
    h->setSectionResizeMode(kColFill, QHeaderView::Fixed);
    fitting_ = false;
    // The fill width depends on every other column, so it is fitted only after they are set.
    FitFillColumn();
    PlaceSelectAll();
}

void FileListView::SetSelectAllChecked(bool checked) {
    selectAll_->setChecked(checked); // clicked is not emitted for this
}

void FileListView::SetSelectAllVisible(bool visible) {
    selectAll_->setVisible(visible);
}

void FileListView::ShowSort(int column, int direction) {
    sortColumn_ = column;
    sortDirection_ = direction;
    horizontalHeader()->setSortIndicator(column, direction == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::optional<int> FileListView::FocusedRow() const {
    const QModelIndex i = currentIndex();
    if (!i.isValid()) return std::nullopt;
    return i.row();
}

void FileListView::PlaceSelectAll() {
    const QSize hint = selectAll_->sizeHint();
    // Centred in the header's height; a header lower than the box puts the box at the top rather
    // than above it.
    const int y = (horizontalHeader()->height() - hint.height()) / 2;
    // Subtracting the scroll value keeps the box over the name column as the header scrolls
    // sideways.
    selectAll_->setGeometry(kSelectAllX - horizontalScrollBar()->value(), std::max(y, 0), hint.width(),
                            hint.height());
}

void FileListView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0) PlaceSelectAll();
}

void FileListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    FitFillColumn();
    PlaceSelectAll();
}

void FileListView::FitFillColumn() {
    if (!model() || model()->columnCount() <= kColFill) return;
    QHeaderView* h = horizontalHeader();
    std::array<int, kColFill> named{};
    for (int i = 0; i < kColFill; ++i)
        named[static_cast<std::size_t>(i)] = h->sectionSize(i);
    // With 100 rows of 20 px (2000) and a 500 px viewport the rows overflow, so the width allows
    // for a vertical scroll bar.
    const int rowsHeight = model()->rowCount() * verticalHeader()->defaultSectionSize();
    const bool overflow = rowsHeight > viewport()->height();
    // The viewport is already narrower by the scroll bar when it shows.
    const int client = viewport()->width() + (verticalScrollBar()->isVisible() ? kScrollBarAllowance : 0);
    // fitting_ keeps this resize from coming back through SectionResized as a user drag.
    fitting_ = true;
    h->resizeSection(kColFill, FillColumnWidth(client, named, overflow));
    fitting_ = false;
}

void FileListView::SectionResized(int section, int, int) {
    // Programmatic resizes and the fill column are not user drags. Clicks are switched off so that
    // releasing a drag on the header cannot count as a sort click.
    if (fitting_ || section == kColFill) return;
    // No sorting while a border is dragged; it comes back once the drag has settled.
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSectionsClickable(false);
    if (section == kColName || section == kColPath) {
        nameColumnsChanged_ = true;
        nameWidth_ = std::max(horizontalHeader()->sectionSize(kColName), kMinNameWidth);
        pathWidth_ = std::max(horizontalHeader()->sectionSize(kColPath), kMinNameWidth);
    }
    // The timer restarts on each resize step, so it fires 100 ms after the last step, not the
    // first.
    resizeSettle_.start();
    FitFillColumn();
}

void FileListView::ResizeSettled() {
    QHeaderView* h = horizontalHeader();
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    // Puts back the stored sort, since the indicator was hidden during the drag.
    ShowSort(sortColumn_, sortDirection_);
    if (nameColumnsChanged_) {
        nameColumnsChanged_ = false;
        emit NameColumnsResized(h->sectionSize(kColName), h->sectionSize(kColPath));
    }
}

void FileListView::HeaderClicked(int section) {
    // Columns past Modified, the fill column among them, do not sort; the old indicator is drawn
    // again over whatever the click left in the header.
    if (section < kColName || section > kColModified) {
        ShowSort(sortColumn_, sortDirection_);
        return;
    }
    // A click on the sorted column turns its direction; another column starts ascending.
    const int direction = section == sortColumn_ ? 1 - sortDirection_ : 0;
    // With column 2 sorted ascending, clicking 2 gives descending and clicking 3 gives 3
    // ascending.
    ShowSort(section, direction);
    emit SortRequested(section, direction);
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    // The base class handles selection first, so the clicked row is current before the signal. Any
    // left click in the name cell toggles, not only one on the box.
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex i = indexAt(event->position().toPoint());
    if (i.isValid() && i.column() == kColName)
        emit CheckClicked(i.row(), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    // Space is taken even when no row has focus, so the base view never handles it.
    if (event->key() == Qt::Key_Space) {
        if (const auto row = FocusedRow())
            emit CheckClicked(*row, (event->modifiers() & Qt::ShiftModifier) != 0);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void FileListView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    emit FocusLeft(FocusedRow());
}

} // namespace dorvane::ui
