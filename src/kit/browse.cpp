// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/browse.h"

#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>
#include <limits>

#include "kit/qtext.h"
#include "table/table.h"

namespace zentrav {

namespace {
// Pixels added to each column's width, on top of the width of its characters.
constexpr int kCellPaddingPx = 4;
}

// With BrowseRows::Visible the whole table is scanned here, once, and the row list is fixed from
// then on.
BrowseModel::BrowseModel(const Table& table, std::vector<BrowseColumn> columns, BrowseRows rows, QObject* parent)
    : QAbstractTableModel(parent), file_(table.file()), columns_(std::move(columns)), all_(rows == BrowseRows::All) {
    const std::uint32_t count = file_.recordCount();
    // A list holds at most as many rows as an int counts.
    count_ = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(std::numeric_limits<int>::max()));
    // With All no list is built: row r is record r + 1 (see recnoOf), so the rows cost nothing to
    // open.
    if (all_) return;
    std::string record;
    // Record numbers start at 1. A record that fails to read is left out. So is one whose first
    // byte is '*', the dBase deletion mark. An empty record is kept.
    for (std::uint32_t recno = 1; recno <= count_; ++recno)
        if (file_.readRecord(recno, record) && (record.empty() || record[0] != '*')) rows_.push_back(recno);
}

int BrowseModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(all_ ? count_ : rows_.size());
}

int BrowseModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Keeps only the last row read. Calls for several columns of the same row in a row read the file
// once. Asking for another row reads again and replaces it.
const std::string& BrowseModel::record(int row) const {
    if (row != cachedRow_) {
        // A failed read leaves an empty record, which text() shows as blank cells; the row is
        // still cached, so the file is not retried until another row is asked for.
        if (!file_.readRecord(recnoOf(row), cached_)) cached_.clear();
        cachedRow_ = row;
    }
    return cached_;
}

std::string BrowseModel::text(int row, int column) const {
    const std::string& r = record(row);
    // An unreadable record gives an empty cell without calling the column's function. A column
    // index out of range throws std::out_of_range from at().
    return r.empty() ? std::string() : columns_.at(static_cast<std::size_t>(column)).text(file_, r);
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const {
    // Only the display text is given: other roles stay empty, so the view's font and colours
    // apply.
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return qs(text(index.row(), index.column()));
}

Browse::Browse(const Table& table, std::vector<BrowseColumn> columns, const QFont& font, BrowseRows rows,
               QWidget* parent)
    : QTableView(parent) {
    // The view is the model's parent, so the model is deleted with the view.
    model_ = new BrowseModel(table, std::move(columns), rows, this);
    setFont(font);
    setModel(model_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    // Fixed sizes: the view never measures the records to lay itself out.
    const QFontMetrics metrics(font);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 1 lets the default size below set small rows, such as 13 pixels for an 11-pixel
    // font, without the header enlarging them.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < model_->columnCount(); ++c)
        setColumnWidth(c, metrics.horizontalAdvance(QString(model_->column(c).characters, QLatin1Char('M'))) + kCellPaddingPx);
    // Starts on the first row so the keys have a row to move from; an empty table has no current
    // index.
    if (model_->rowCount() > 0) setCurrentIndex(model_->index(0, 0));
}

QModelIndex Browse::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Home and End go to the first and the last record, as in every browse of the program.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (action == MoveHome && model_->rowCount() > 0) return model_->index(0, column);
    if (action == MoveEnd && model_->rowCount() > 0) return model_->index(model_->rowCount() - 1, column);
    // An empty table and every other key fall back to QTableView's own moves.
    return QTableView::moveCursor(action, modifiers);
}

}  // namespace zentrav
