// SPDX-License-Identifier: GPL-3.0-or-later
// One dBase table file: its header, its field descriptors and its records, read and written in
// place. This is the file layer under the work areas (workarea.h); it knows nothing of aliases,
// record pointers or indexes.
//
// File layout (numbers little-endian):
//   header, 32 bytes   0 version (0x03 dBase III; 0x30/0x31 Visual FoxPro, 0x83/0xF5 with memo)
//                      1-3 date of the last write (year - 1900, month, day)
//                      4 record count (4 bytes)   8 header length (2)   10 record length (2)
//                      14 an update of the table and its index is under way (set by this
//                      program around each write that changes an index; a crash leaves it set)
//                      28 table flags (1: a compound index belongs to the table, 2: memo file)
//                      29 language byte: the code page of the texts (codepage.h); the tables this
//                      module creates declare Windows-1252 (0x03)
//   descriptors        32 bytes each: name (11, zero-padded), type, 4 bytes (FoxPro: the field's
//                      offset in the record), length, decimals (for "C" the high byte of the
//                      length), 18 flags (FoxPro: 1 system, 2 may be NULL, 4 binary)
//   terminator         0x0D, then 0x00 in the files this module writes (FoxPro adds 263 bytes)
//   records            at the header length: deletion byte (" " or "*") and the fields
//   end-of-file mark   0x1A after the last record
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "table/codepage.h"
#include "table/fileio.h"

namespace zentrav {

// A field as given to createTable: type "C" text, "N" number, "D" date, "L" logical.
struct FieldSpec {
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

// A field of an open table.
struct FieldInfo {
    std::string name;      // as stored (upper case in the files this module writes)
    char type = 'C';       // C N D L, and in FoxPro tables also I Y M B T 0 (the null flags)
    int length = 0;
    int decimals = 0;
    int offset = 0;        // of the field's first byte in the record (the deletion byte is 0)
    std::uint8_t flags = 0;
    int nullBit = -1;      // bit of this field in the _NullFlags field, -1 when it cannot be NULL
    bool isSystem() const { return (flags & 0x01) != 0; }
};

enum class OpenMode { Exclusive, Shared };

class DbfFile {
public:
    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    // Writes a table with these fields and no records; it appears under its name whole and on the
    // device (fileio.h). A file already under the name is kept (false: it appeared meanwhile, made
    // by another process) or replaced (unless another process holds it). Throws RuntimeError when
    // a field is not valid, the file cannot be written, or (Replace) the file there is in use.
    static bool create(const std::string& path, const std::vector<FieldSpec>& fields,
                       ExistingFile existing = ExistingFile::Keep);

    // Opens a table for reading and writing under an OS lock: exclusive keeps every other opener
    // out, shared admits other shared openers. Throws RuntimeError when the file cannot be opened,
    // is not a valid table or is locked by another opener; the file is left untouched.
    static std::unique_ptr<DbfFile> open(const std::string& path, OpenMode mode);

    const std::string& path() const { return path_; }
    OpenMode mode() const { return mode_; }
    bool readOnly() const { return readOnly_; }
    std::uint8_t version() const { return version_; }
    Date lastUpdate() const { return lastUpdate_; }
    std::uint8_t tableFlags() const { return tableFlags_; }
    std::uint8_t languageByte() const { return languageByte_; }
    CodePage codePage() const { return codePage_; }
    std::uint32_t recordCount() const { return count_; }
    int recordLength() const { return recordLength_; }
    const std::vector<FieldInfo>& fields() const { return fields_; }
    // Index of a field by name, case not significant; a name longer than the 10 stored characters
    // matches by its first 10. -1 when there is none.
    int fieldIndex(std::string_view name) const;

    // Re-reads the record count from the header (another shared opener may have appended).
    void refreshCount();

    // The record's bytes (deletion byte first); false when recno is not a record of the file.
    bool readRecord(std::uint32_t recno, std::string& record) const;
    // Up to `count` consecutive records from `first` in one read, their bytes one after the other;
    // the number of records read, 0 when `first` is not a record of the file. A reader that walks
    // a whole table takes it in blocks instead of one system call per record.
    std::uint32_t readRecords(std::uint32_t first, std::uint32_t count, std::string& records) const;
    // A record of blank fields, as appended: blanks, binary zeros for I, Y, B, T and FoxPro memos.
    std::string blankRecord() const;

    // Field values of a record held in memory. NULL fields give no value. Texts come in the
    // program's character set (Windows-1252), whatever the table's code page.
    Value fieldValue(const std::string& record, int field) const;
    // The same with texts as the table stores them, in its own code page (what index keys see).
    Value storedValue(const std::string& record, int field) const;
    // Whether a field's texts are bytes that no code page applies to (FoxPro's binary fields).
    bool isBinary(int field) const;
    bool isNull(const std::string& record, int field) const;
    // Sets or clears a field's NULL bit in a record held in memory; the index of the _NullFlags
    // field that changed, or -1 when the field cannot be NULL.
    int setNull(std::string& record, int field, bool null) const;
    std::string_view rawField(const std::string& record, int field) const;

    // The stored bytes of a value in a field (see the encodings at encodeField in dbf.cpp); texts
    // go into the table's code page. Throws RuntimeError when the value's type does not suit the
    // field.
    std::string encodeField(int field, const Value& value) const;

    // Appends a record; the record and the end-of-file mark reach the device before the header's
    // count does, so a crash at any moment leaves a table that every reader opens with every
    // record whose append had returned. Returns the new record's number. An append that cannot be
    // written whole (full disk, device error) leaves the file byte for byte as it was and throws
    // RuntimeError "Error de escritura en la tabla: <reason>" naming the file.
    std::uint32_t appendRecord(const std::string& record);
    // Appends several records (their bytes one after the other) in one write, in the same order:
    // records first, the count last. Returns the number of the last one.
    std::uint32_t appendRecords(const std::string& records);
    // Writes the bytes of one field of a record (and the header's date when the day changed).
    void writeField(std::uint32_t recno, int field, const std::string& bytes);
    // Writes a whole record in place.
    void writeRecord(std::uint32_t recno, const std::string& record);
    // Removes every record: the header's count becomes 0 and the file ends after the header.
    void zap();

    // Whether each append waits until its data is on the device (fdatasync); on by default.
    void setDurable(bool durable) { durable_ = durable; }
    bool durable() const { return durable_; }

    // Sets or clears the table flag "a compound index belongs to the table" (header byte 28).
    void setIndexFlag(bool on);
    // Header byte 14: set while an index of the table is being brought up to date with a write of
    // this program, so that an open after a crash knows the index may lack that write and may be
    // completed (table.cpp). It is on the device before the write it announces.
    bool updatePending() const { return updatePending_; }
    void setUpdatePending(bool pending);

    // The text of a memo field of a record ("" when there is no memo or no memo file).
    std::string memoText(const std::string& record, int field) const;

private:
    DbfFile() = default;
    void readStructure();
    void writeHeaderCountAndDate();
    void syncData();
    bool flushed();
    // What an append changes before it is counted, kept to put back when it fails.
    struct AppendUndo {
        off_t size = 0;           // of the file before the append
        off_t at = 0;             // where the append writes
        std::string overwritten;  // the bytes there before (the end-of-file mark)
        std::string header;       // header bytes 1-7: date and record count
    };
    [[noreturn]] void undoAppend(const AppendUndo& undo);
    [[noreturn]] void fail(const std::string& description) const;
    // "Error de escritura en la tabla: " or "Error de lectura de la tabla: " and the reason errno
    // gives (a read that met the end of the file: not a valid table).
    [[noreturn]] void failWrite() const;
    [[noreturn]] void failRead() const;

    std::string path_;
    int fd_ = -1;
    OpenMode mode_ = OpenMode::Exclusive;
    std::uint8_t version_ = 0x03;
    Date lastUpdate_;
    std::uint8_t tableFlags_ = 0;
    std::uint8_t languageByte_ = kLanguageByteWindows1252;
    CodePage codePage_ = CodePage::Windows1252;
    bool updatePending_ = false;
    std::uint32_t count_ = 0;
    int headerLength_ = 0;
    int recordLength_ = 0;
    std::vector<FieldInfo> fields_;
    int nullFlagsField_ = -1;
    bool durable_ = true;
    bool readOnly_ = false;  // the file gives no write permission: every write is refused
    bool written_ = false;  // something was written since the open: the close waits for the device
    // Memo companion (.fpt, or .dbt for dBase III): opened read-only when the table has memos.
    int memoFd_ = -1;
    std::uint32_t memoBlockSize_ = 512;
    bool memoIsFpt_ = false;
};

// Whether the file carries any write permission bit. Tables and indexes without one are opened
// for reading only, whoever opens them.
bool isWritable(const std::string& path);

// The file in path's folder whose name equals path's file name whatever its case: the exact name
// when it exists, else the first match in the folder; nullopt when there is none.
std::optional<std::string> findFileAnyCase(const std::string& path);

}  // namespace zentrav
