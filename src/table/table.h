// An open table: its file, its compound index (when one belongs to it), the controlling order
// and the record pointer. Records marked as deleted are invisible to every move (first, last,
// next, previous, seek): they never become the current record that way.
//
// The record pointer stands on a record, or at end-of-table (record number = count + 1, a blank
// record), and reports begin-of-table after a move that tried to go before the first record (the
// pointer then stays on the first record). In an empty table every move gives both.
//
// A compound index file of the same base name (found whatever the case of its extension) is
// opened with the table, and its first tag becomes the controlling order. Appends, assignments
// and zaps keep every tag of it up to date before they return.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "table/cdx.h"
#include "table/dbf.h"

namespace zentrav {

class Table {
public:
    // Opens the table (see DbfFile::open) and its compound index. Throws RuntimeError.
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

    // Moves in the controlling order (record order when there is none).
    void goTop();
    void goBottom();
    // Skips n visible records (0 re-reads the current record).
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
    // Assigns a field of the current record (encodings in dbf.cpp) and writes it at once; no
    // value sets a field that may be NULL to NULL.
    void replace(std::string_view name, const Value& value);
    // Removes every record (exclusive use only).
    void zap();
    // Appends the lines of a text file as records, the line's characters filling the fields in
    // order (cut or padded with blanks). A line ends at CR LF (or a lone LF); a last line
    // without an end counts; one end-of-file mark (26) at the very end is ignored. Returns the
    // number of records added. RuntimeError when the file cannot be read.
    std::uint32_t importText(const std::string& path);

    // Whether appends wait until the data is on the device (on by default).
    void setDurable(bool durable);

    // The compound index, or null.
    const CdxIndex* index() const { return index_.get(); }
    // Writes a compound index file of the table's base name with these tags (replacing any),
    // opens it and makes its first tag the controlling order.
    void createIndex(const std::vector<CdxTagSpec>& tags);
    // The controlling order: 0 for record order, else the tag's number (1 = first created).
    int order() const { return order_; }
    void setOrder(int order);
    void setOrder(std::string_view tagName);
    const CdxTag* controllingTag() const;
    // The key expression of the controlling order ("" when there is none).
    std::string indexKey() const;

    // Seeks a value in the controlling order: true when a record's key begins with it (texts)
    // or equals it. Not found: end-of-table, or with soft the first record whose key is not
    // lower than the value. RuntimeError without a controlling order.
    bool seek(const Value& value, bool soft = false);
    bool found() const { return found_; }
    // The current record's key as the controlling tag stores it (nullopt at end-of-table or
    // when the record is not in the tag), and as its key expression gives it.
    std::optional<std::string> storedKey();
    Value keyValue() const;

private:
    Table() = default;
    void load(std::uint32_t recno);
    void setEof();
    bool visible(std::uint32_t recno) const;
    std::uint32_t nextVisible(std::uint32_t from, int step) const;
    void goToEnd(bool first);
    const CdxTag& requireTag() const;
    bool cursorVisible(const CdxCursor& c) const;
    bool placeCursor(bool& exact);
    void indexedSkip(long n);
    void checkTagsWritable() const;
    std::vector<std::optional<std::string>> keysOf(const std::string& record) const;
    void updateIndex(std::uint32_t recno, const std::vector<std::optional<std::string>>& before,
                     const std::vector<std::optional<std::string>>& after);
    void verifyIndex();

    std::unique_ptr<DbfFile> file_;
    std::unique_ptr<CdxIndex> index_;
    int order_ = 0;
    std::uint32_t recno_ = 1;
    bool eof_ = true;
    bool bof_ = true;
    bool found_ = false;
    std::string record_;
    CdxCursor cursor_;           // in the controlling order, on the current record when valid
    bool cursorOnRecord_ = false;
};

// The file of the same base name with the given extension, whatever the case of the extension
// ("table1.CDX" for "table1.dbf"); nullopt when there is none.
std::optional<std::string> companionFile(const std::string& tablePath, const std::string& extension);

}  // namespace zentrav
