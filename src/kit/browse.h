// SPDX-License-Identifier: GPL-3.0-or-later
// The browse control: a read-only list over the table of a work area, one row per record in
// record order (deleted records left out), each column a text cut from the record.
//
//   Browse list(table("BrwTxt"), {{[](const DbfFile& f, const std::string& r) { ... }, 33}}, window);
//
// The arrow keys move a row or scroll sideways, the page keys a page, Home and End go to the
// first and the last record. The control reads the records it shows when it shows them, so a
// table of any size opens at once.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

namespace zentrav {

class DbfFile;
class Table;

struct BrowseColumn {
    // The column's text (in the program's character set) for a record's bytes.
    std::function<std::string(const DbfFile& file, const std::string& record)> text;
    int characters = 10;  // the column's width in characters of the list's font
};

// Which records make the rows: the visible ones (a scan of the table leaves the deleted ones
// out), or every record, for a table that holds no deleted record (one just filled after a zap),
// which needs no scan.
enum class BrowseRows { Visible, All };

class BrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    BrowseModel(const Table& table, std::vector<BrowseColumn> columns, BrowseRows rows = BrowseRows::Visible,
                QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The record number shown in a row, and a column's text in the program's character set.
    std::uint32_t recnoOf(int row) const {
        return all_ ? static_cast<std::uint32_t>(row) + 1 : rows_.at(static_cast<std::size_t>(row));
    }
    std::string text(int row, int column) const;
    const BrowseColumn& column(int column) const { return columns_.at(static_cast<std::size_t>(column)); }

private:
    const std::string& record(int row) const;

    const DbfFile& file_;
    std::vector<BrowseColumn> columns_;
    bool all_ = false;
    std::uint32_t count_ = 0;
    std::vector<std::uint32_t> rows_;  // with BrowseRows::Visible
    mutable int cachedRow_ = -1;
    mutable std::string cached_;
};

class Browse : public QTableView {
    Q_OBJECT
public:
    Browse(const Table& table, std::vector<BrowseColumn> columns, const QFont& font,
           BrowseRows rows = BrowseRows::Visible, QWidget* parent = nullptr);
    BrowseModel* browseModel() const { return model_; }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    BrowseModel* model_;
};

}  // namespace zentrav
