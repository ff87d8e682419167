// An open table: its file, its compound index (when one belongs to it), the controlling order
// and the record pointer. Records marked as deleted are invisible to every move (first, last,
// next, previous, seek): they never become the current record that way.
//
// The record pointer stands on a record, or at end-of-table (record number = count + 1, a blank
// record), and reports begin-of-table after a move that tried to go before the first record (the
// pointer then stays on the first record). In an empty table every move gives both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/value.h"
#include "table/dbf.h"

namespace zentrav {

class CdxIndex;

class Table {
public:
    // Opens the table (see DbfFile::open). Throws RuntimeError.
    static std::unique_ptr<Table> open(const std::string& path, OpenMode mode);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    DbfFile& file() { return *file_; }
    const DbfFile& file() const { return *file_; }

    std::uint32_t recno() const { return recno_; }
    std::uint32_t recordCount() const { return file_->recordCount(); }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool deleted() const { return !eof_ && !record_.empty() && record_[0] == '*'; }
    const std::string& record() const { return record_; }

    void goTop();
    void goBottom();
    // Skips n visible records in the controlling order (0 re-reads the current record).
    void skip(long n = 1);
    // Goes to a record by number, deleted or not; a number outside the table goes to end-of-table.
    void goTo(std::uint32_t recno);

    // Field values of the current record (blank at end-of-table). Throws RuntimeError for a
    // field that the table does not have.
    Value field(std::string_view name) const;
    Value field(int index) const { return file_->fieldValue(record_, index); }
    int fieldIndex(std::string_view name) const;  // throws RuntimeError when missing

    // Appends a blank record and makes it the current one. On the device before it returns.
    void appendBlank();
    // Assigns a field of the current record (encodings in dbf.cpp) and writes it at once.
    void replace(std::string_view name, const Value& value);

private:
    Table() = default;
    void load(std::uint32_t recno);
    void setEof();
    bool visible(std::uint32_t recno);
    std::uint32_t nextVisible(std::uint32_t from, int step);

    std::unique_ptr<DbfFile> file_;
    std::string indexPath_;  // the compound index file of the same base name, when there is one
    std::uint32_t recno_ = 1;
    bool eof_ = true;
    bool bof_ = true;
    std::string record_;
};

// The file of the same base name with the given extension, whatever the case of the extension
// ("table1.CDX" for "table1.dbf"); nullopt when there is none.
std::optional<std::string> companionFile(const std::string& tablePath, const std::string& extension);

}  // namespace zentrav
