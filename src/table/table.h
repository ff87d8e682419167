// SPDX-License-Identifier: GPL-3.0-or-later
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
// and zaps keep every tag of it up to date. A descending tag is walked, sought and kept up to
// date in its own order.
//
// An appended record is whole or absent on the disk, whatever moment a crash or a power cut
// comes: APPEND BLANK makes a new current record that the assignments fill in memory; the record
// goes to the file in one write, is counted in the header, and enters the index only when it is
// committed: by commit(), by any move of the pointer, by the next append, or when the table is
// closed. appendRecord does all of it in one call.
//
// The index of another program is never rewritten on a guess. When a table is opened, a sample of
// every tag (the first and last leaf pages and the last record) is compared with the keys the
// program computes; a tag that differs is unusable (CdxTag::error): it can be walked in its
// stored order, and a seek, a key or a write on it is a run-time error, the file untouched. Only
// an index that an interrupted write of this program left behind (the table's header says so,
// dbf.h) is completed on an exclusive open.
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
    // The records of the table, an appended record not yet committed included.
    std::uint32_t recordCount() const { return file_->recordCount() + (pending_ ? 1 : 0); }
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

    // Appends a blank record and makes it the current one, committing any record appended before.
    // The new record reaches the file when it is committed (see above).
    void appendBlank();
    // Appends a record with these values, assigned in this order, and commits it: the record in
    // one write, then the end-of-file mark and the count, each on the device (unless durability
    // is off), then its index keys; all before it returns. A value that cannot be assigned leaves
    // no record behind.
    void appendRecord(const std::vector<std::pair<std::string_view, Value>>& values);
    // Writes the appended record that is not yet committed (nothing when there is none). When it
    // cannot be written the table stays as it was, the record is dropped (the pointer goes to
    // end-of-table) and the RuntimeError says why.
    void commit();
    // Assigns a field of the current record (encodings in dbf.cpp); no value sets a field that may
    // be NULL to NULL. A record in the file is written at once, an appended record when it is
    // committed.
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
    // opens it and makes its first tag the controlling order. A tag that cannot be made (a bad
    // name or expression, a key and FOR expression longer than the tag header holds) is a
    // RuntimeError before anything is written: both files and the open index stay as they were.
    void createIndex(const std::vector<CdxTagSpec>& tags);
    // The controlling order: 0 for record order, else the tag's number (1 = first created).
    int order() const { return order_; }
    void setOrder(int order);
    void setOrder(std::string_view tagName);
    const CdxTag* controllingTag() const;
    // The key expression of the controlling order ("" when there is none).
    std::string indexKey() const;

    // Seeks a value in the controlling order: true when a record's key begins with it (texts)
    // or equals it; the pointer on the first such record in the order. Not found: end-of-table,
    // or with soft the first record in the order whose key does not come before the value (not
    // lower in an ascending order, not greater in a descending one). A NULL key never matches.
    // RuntimeError without a controlling order, or on a tag whose keys cannot be computed.
    bool seek(const Value& value, bool soft = false);
    // The pointer on the last record in the controlling order whose key begins with the value or
    // equals it; when there is none, on the record before the place where the value would stand
    // (begin-of-table on the first record when that place is the first one). True when found.
    bool seekLast(const Value& value);
    // Whether the controlling order is a descending tag.
    bool descending() const;
    bool found() const { return found_; }
    // The current record's key as the controlling tag stores it (nullopt at end-of-table or
    // when the record is not in the tag), and as its key expression gives it (texts in the
    // program's character set; no value for a NULL key).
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
    const CdxTag& requireKeys() const;
    bool cursorVisible(const CdxCursor& c) const;
    // Moves in the tag's own order (the tree read backwards for a descending tag).
    bool orderFirst(const CdxTag& tag, CdxCursor& c) const;
    bool orderLast(const CdxTag& tag, CdxCursor& c) const;
    bool orderNext(CdxCursor& c) const;
    bool orderPrev(CdxCursor& c) const;
    bool placeCursor(bool& exact);
    void indexedSkip(long n);
    void standOn(CdxCursor&& c);
    bool seekEntry(const Value& value, bool last, CdxCursor& c);
    void checkTagsWritable() const;
    std::vector<std::optional<std::string>> keysOf(const std::string& record) const;
    void updateIndex(std::uint32_t recno, const std::vector<std::optional<std::string>>& before,
                     const std::vector<std::optional<std::string>>& after);
    void verifyIndex();
    bool sampleMatches(const CdxTag& tag) const;
    void completeInterruptedWrite();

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
    bool pending_ = false;       // the current record is appended but not yet committed
};

// The file of the same base name with the given extension, whatever the case of the extension
// ("table1.CDX" for "table1.dbf"); nullopt when there is none.
std::optional<std::string> companionFile(const std::string& tablePath, const std::string& extension);

}  // namespace zentrav
