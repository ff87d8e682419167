// SPDX-License-Identifier: GPL-3.0-or-later
// Compound index files (.cdx): one file of 512-byte pages holding several tags, each a B-tree of
// the keys of a table's records in ascending order. This module reads them, walks and seeks them,
// keeps them up to date when records are added or changed, and writes new ones.
//
// Layout (numbers little-endian unless marked big-endian):
//   a tag header, 1024 bytes   0 root page   4 free list   12 key length (2)   14 options
//                              (1 unique, 2 key may be NULL, 4 candidate, 8 FOR clause, 32
//                              compact, 64 compound)   502 descending (2)   504 and 510 length
//                              of the key expression with its zero byte   506 length of the FOR
//                              expression with its zero byte   512 key expression, FOR expression
//   the file begins with the tag directory: a tag header whose tree holds the tag names (keys of
//   10 bytes) with the file offset of each tag's header in place of a record number
//   interior page   0 attributes (bit 0 root, bit 1 leaf)   2 key count   4 left page   8 right
//                   page (-1: none)   12 entries: key, record number and child page, the last
//                   two big-endian; each entry is the last key of its child
//   leaf page       0-11 as above   12 free bytes   14 record-number mask (4)   18 duplicate mask
//                   19 trailing mask   20/21/22 bits of record number, duplicate count, trailing
//                   count   23 bytes an entry   24 entries; the key bytes are stored from the
//                   page's end backwards. An entry, read little-endian, holds the record number
//                   in its lowest bits, then the duplicate count (leading bytes shared with the
//                   previous key of the page), then the trailing count (trailing blanks of a
//                   character key, zero bytes of others, left out)
// A descending tag (502 set) keeps its keys in the same ascending tree; its order is the tree's
// read from the other end, so walks, seeks and updates work on the tree as on any other tag and
// only the direction of the moves differs (table.cpp).
// Keys: character keys are the text's bytes, in the table's code page; numbers and dates 8-byte doubles (dates as the
// Julian day number), big-endian, with the sign bit set for positive values and every bit
// inverted for negative ones; integer fields 4 bytes big-endian with the sign bit flipped. A key
// that may be NULL carries one more leading byte: 0x00 for NULL (then all bytes zero), 0x80 else.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.h"
#include "table/dbf.h"
#include "table/expr.h"

namespace zentrav {

enum class KeyKind { Character, Double, Date, Integer };

struct CdxTag {
    std::string name;
    std::uint32_t header = 0;  // file offset of the tag's header
    std::uint32_t root = 0;
    int keyLength = 0;
    std::uint8_t options = 0;
    bool descending = false;
    std::string keyText;
    std::string forText;
    std::unique_ptr<Expression> key;
    std::unique_ptr<Expression> condition;  // null when the tag has no FOR clause
    // Why the program cannot compute this tag's keys as they are stored (an expression outside the
    // language, a code page it does not know, stored keys that differ from the computed ones);
    // empty when it can. Such a tag can be walked in its stored order but not sought or updated.
    std::string error;
    KeyKind kind = KeyKind::Character;
    bool nullable = false;
    char pad = ' ';  // the byte that trailing counts stand for

    bool unique() const { return (options & 0x01) != 0; }
};

// A place in a tag: a leaf page held in memory and an entry of it.
struct CdxCursor {
    const CdxTag* tag = nullptr;
    std::uint32_t page = 0;
    std::int32_t left = -1;
    std::int32_t right = -1;
    std::vector<std::string> keys;
    std::vector<std::uint32_t> recnos;
    int pos = -1;
    bool valid() const { return pos >= 0 && pos < static_cast<int>(keys.size()); }
    const std::string& key() const { return keys[static_cast<std::size_t>(pos)]; }
    std::uint32_t recno() const { return recnos[static_cast<std::size_t>(pos)]; }
};

// A tag to create: name (at most 10 characters), key expression, FOR condition (may be empty).
struct CdxTagSpec {
    std::string name;
    std::string key;
    std::string forCondition;
    bool unique = false;
    bool descending = false;
};

class CdxIndex {
public:
    ~CdxIndex();
    CdxIndex(const CdxIndex&) = delete;
    CdxIndex& operator=(const CdxIndex&) = delete;

    // Opens the index file of a table under the same kind of lock as the table. Throws
    // RuntimeError when it cannot be opened or is not a valid compound index.
    static std::unique_ptr<CdxIndex> open(const std::string& path, const DbfFile& table, OpenMode mode);
    // Writes a new index file with these tags, built from the table's records (replacing any
    // file of that name). Throws RuntimeError for a bad tag or expression.
    static void create(const std::string& path, const DbfFile& table, const std::vector<CdxTagSpec>& tags);

    const std::string& path() const { return path_; }
    bool readOnly() const { return readOnly_; }
    // The tags in the order they were created (the order of their headers in the file).
    std::size_t tagCount() const { return tags_.size(); }
    const CdxTag& tag(std::size_t i) const { return *tags_[i]; }
    int tagIndex(std::string_view name) const;  // -1 when there is none

    // Rewrites the whole file from the table's records, with the same tags.
    void rebuild(const DbfFile& table);

    // The stored key of a record for a tag; nullopt when the FOR condition leaves it out (unless
    // applyFor is false). Throws RuntimeError when the tag's expressions cannot be evaluated.
    std::optional<std::string> recordKey(const CdxTag& tag, const DbfFile& table, const std::string& record,
                                         bool applyFor = true) const;
    // The key bytes that a seek for this value compares with (a text may be shorter than the
    // key; it goes into the table's code page). Throws RuntimeError when the value's type does not
    // suit the tag.
    std::string seekKey(const CdxTag& tag, const Value& value) const;
    // A stored key as a value of the tag's type (a NULL key gives no value; texts in the program's
    // character set).
    Value keyValue(const CdxTag& tag, const std::string& key) const;
    // Marks a tag as one whose stored keys the program cannot reproduce (CdxTag::error).
    void setUnusable(std::size_t tag, const std::string& why);

    // Cursor moves; false when there is no such entry (the cursor is then not valid).
    bool first(const CdxTag& tag, CdxCursor& c) const;
    bool last(const CdxTag& tag, CdxCursor& c) const;
    bool next(CdxCursor& c) const;
    bool prev(CdxCursor& c) const;
    // The first entry whose key, compared over the length of `prefix`, is not lower than it.
    bool seek(const CdxTag& tag, std::string_view prefix, CdxCursor& c) const;
    // The last entry whose key, compared over the length of `prefix`, is not greater than it.
    bool seekLast(const CdxTag& tag, std::string_view prefix, CdxCursor& c) const;
    // The first entry not lower than (key, recno).
    bool locate(const CdxTag& tag, const std::string& key, std::uint32_t recno, CdxCursor& c) const;

    // Adds or removes one entry, splitting and joining pages as needed.
    void insert(CdxTag& tag, const std::string& key, std::uint32_t recno);
    bool remove(CdxTag& tag, const std::string& key, std::uint32_t recno);
    // True when (key, recno) is an entry of the tag; anyRecno: when some entry has this key.
    bool contains(const CdxTag& tag, const std::string& key, std::optional<std::uint32_t> recno) const;

    // Waits until what was written is on the device.
    void sync();

private:
    struct Page;
    struct Step;
    CdxIndex() = default;
    void load(const DbfFile& table);
    Page readPage(std::uint32_t offset, const CdxTag& tag) const;
    void writePage(const Page& page, const CdxTag& tag);
    std::uint32_t newPage();
    void setRoot(CdxTag& tag, std::uint32_t root);
    void storeNode(CdxTag& tag, std::vector<Step>& path, Page& node);
    void fixSeparators(const CdxTag& tag, std::vector<Step>& path, const Page& node);
    void removeNode(CdxTag& tag, std::vector<Step>& path, Page& node);
    Page descend(const CdxTag& tag, const std::string& key, std::uint32_t recno, std::vector<Step>* path) const;
    bool toCursor(const CdxTag& tag, Page&& leaf, int pos, CdxCursor& c) const;
    [[noreturn]] void damaged() const;

    std::string path_;
    int fd_ = -1;
    bool readOnly_ = false;
    CodePage codePage_ = CodePage::Windows1252;
    // Pages read or written, by offset, while no other program can change the file (exclusive
    // use, or a file nobody may write): a walk or a seek then costs no system call per page.
    bool cacheable_ = false;
    mutable std::unordered_map<std::uint32_t, std::string> cache_;
    std::vector<std::unique_ptr<CdxTag>> tags_;
    std::vector<CdxTagSpec> specs_;
};

}  // namespace zentrav
