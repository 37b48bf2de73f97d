/*
 * Serves the found-file table straight from the catalogue. The only state kept is the row count,
 * read once per view change, and a cleared flag that hides every row during a scan. Each cell is
 * fetched through the catalogue's row lookup when Qt asks for it, and turned into text, a check
 * state, an icon or a colour. Callers must call ViewChanged after the catalogue's view is rebuilt
 * and RowsChanged after records change in place; otherwise the table shows stale counts or cells.
 */
#include "ui/FileListModel.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "content/ContentCheck.h"
#include "engine/Catalogue.h"
#include "ui/Artwork.h"
#include "ui/ListColumns.h"

namespace dorvane::ui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The whole part counts days from the epoch built below and the fraction is the time of day:
// 45000.5 gives day 45000 at 720 minutes, shown as 12:00. The 1e-6 stops a fraction that lands a
// hair below a whole minute from showing the minute before.
QString ListDateText(double dateTime) {
    // Dates outside what a file system can hold are shown as nothing rather than as a
    // misleading value.
    if (dateTime == 0 || !std::isfinite(dateTime) || dateTime < -657434 || dateTime > 2958466) return {};
    const double days = std::floor(dateTime);
    const auto minutes = static_cast<qint64>(std::floor((dateTime - days) * 1440.0 + 1e-6));
    const QDateTime t(QDate(1899, 12, 30).addDays(static_cast<qint64>(days)), QTime(0, 0));
    return t.addSecs(minutes * 60).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

QString FileListModel::ContentText(const FileInfo& f) const {
    QString text = Q(ContentStateText(f.Content, texts_));
    if (f.ContentDamage) text += QStringLiteral(": ") + Q(*f.ContentDamage);
    return text;
}

FileListModel::FileListModel(Catalogue& catalogue, const Texts& texts, QObject* parent)
    : QAbstractTableModel(parent), catalogue_(catalogue), texts_(texts) {}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

void FileListModel::ViewChanged() {
    beginResetModel();
    // The count is taken only here and cached in rows_, so a view change must go through this
    // call. It is clamped because Qt counts rows in int.
    const std::size_t n = cleared_ ? 0 : catalogue_.ViewRows().size();
    rows_ = static_cast<int>(std::min<std::size_t>(n, static_cast<std::size_t>(INT32_MAX)));
    endResetModel();
}

void FileListModel::SetCleared(bool cleared) {
    cleared_ = cleared;
    ViewChanged();
}

void FileListModel::RowsChanged(int first, int last) {
    // With no rows there is no index to report; this also catches AllRowsChanged on an empty list,
    // which would pass 0..-1. Ends out of range are clamped: with 10 rows, RowsChanged(-3, 50)
    // reports rows 0 to 9.
    if (rows_ == 0) return;
    first = std::clamp(first, 0, rows_ - 1);
    last = std::clamp(last, 0, rows_ - 1);
    emit dataChanged(index(first, 0), index(last, kColumnCount - 1));
}

void FileListModel::AllRowsChanged() {
    RowsChanged(0, rows_ - 1);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // rows_ can lag the catalogue until the next ViewChanged, so a row past rows_ or one without a
    // record gives an empty cell rather than a read.
    if (cleared_ || !index.isValid() || index.row() >= rows_) return {};
    const FileInfo* f = catalogue_.RowRecord(static_cast<std::size_t>(index.row()));
    if (!f) return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case kColName:
            return Q(f->Name);
        case kColPath:
            return Q(f->FolderText());
        case kColStatus:
            return Q(ConditionText(f->Condition, texts_));
        case kColSize:
            return Q(FormatSize(f->Size, texts_));
        case kColCreated:
            return ListDateText(f->Created);
        case kColModified:
            return ListDateText(f->Modified);
        case kColContent:
            return ContentText(*f);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        // The tooltip carries the full damage text, which a narrow column may cut off.
        if (column == kColContent && f->ContentDamage) return ContentText(*f);
        return {};
    case Qt::CheckStateRole:
        // The flags carry no user-checkable bit, so Qt never toggles this box itself. It only
        // mirrors the record's Selected field, and toggling is left to the view's click and Space
        // signals.
        if (column == kColName) return f->Selected ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (column == kColName) return art::ConditionIcon(ConditionIcon(f->Condition));
        return {};
    case Qt::BackgroundRole:
        return index.row() % 2 == 1 ? QVariant(art::kOddRow) : QVariant(QColor(Qt::white));
    case Qt::TextAlignmentRole:
        if (column == kColSize) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The view hides its vertical header, so only column captions are given.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case kColName:
        // Room for the select-all box drawn over the header.
        return QStringLiteral("    ") + Q(texts_.Msg(msg::ColumnFilename));
    case kColPath:
        return Q(texts_.Msg(msg::ColumnPath));
    case kColStatus:
        return Q(texts_.Msg(msg::ColumnStatus));
    case kColSize:
        return Q(texts_.Msg(msg::ColumnSize));
    case kColCreated:
        return Q(texts_.Msg(msg::ColumnCreated));
    case kColModified:
        return Q(texts_.Msg(msg::ColumnModified));
    case kColContent:
        return Q(texts_.Msg(msg::ContentColumn));
    default:
        return {};
    }
}

} // namespace dorvane::ui
