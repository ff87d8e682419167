// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/table.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/error.h"
#include "core/text.h"

namespace zentrav {

namespace {

constexpr char kEndOfFile = 26;
constexpr std::size_t kImportChunk = 4u << 20;  // bytes of records written at once by an import

}  // namespace

std::optional<std::string> companionFile(const std::string& tablePath, const std::string& extension) {
    const std::size_t slash = tablePath.rfind('/');
    const std::size_t dot = tablePath.rfind('.');
    const std::string base =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? tablePath : tablePath.substr(0, dot);
    return findFileAnyCase(base + extension);
}

std::unique_ptr<Table> Table::open(const std::string& path, OpenMode mode) {
    std::unique_ptr<Table> t(new Table);
    t->file_ = DbfFile::open(path, mode);
    const bool repairable = !t->file_->readOnly() && mode == OpenMode::Exclusive;
    if (auto cdx = companionFile(path, ".cdx")) {
        t->index_ = CdxIndex::open(*cdx, *t->file_, mode);
        t->order_ = t->index_->tagCount() > 0 ? 1 : 0;
        t->verifyIndex();
    } else if (t->file_->updatePending() && repairable) {
        t->file_->setUpdatePending(false);  // no index left to complete
    }
    t->goTop();
    return t;
}

Table::~Table() {
    try {
        commit();
    } catch (const RuntimeError&) {
        // A record that cannot be written now is lost with the table; closeArea reports it.
    }
}

namespace {

// Differences an interrupted write of this program can leave in one tag: the entries of the
// record it was writing, and for a unique tag of the records that hand a key to each other.
constexpr std::size_t kMostRecordsOfOneWrite = 3;

std::string unusableReason(const CdxTag& tag) {
    return fromUtf8("El índice no corresponde a la tabla: sus claves no son las que calcula el programa: ") +
           tag.keyText + (tag.forText.empty() ? "" : " FOR " + tag.forText);
}

}  // namespace

// Each tag's stored keys checked against the keys the program computes for their records: the
// entries of the first and the last leaf page, and the entry of the last record. An index that an
// interrupted write of this program left behind is completed instead (exclusive use only).
void Table::verifyIndex() {
    if (file_->updatePending() && !file_->readOnly() && !index_->readOnly() && file_->mode() == OpenMode::Exclusive) {
        completeInterruptedWrite();
        return;
    }
    for (std::size_t t = 0; t < index_->tagCount(); ++t) {
        const CdxTag& tag = index_->tag(t);
        if (tag.error.empty() && !sampleMatches(tag)) index_->setUnusable(t, unusableReason(tag));
    }
}

bool Table::sampleMatches(const CdxTag& tag) const {
    std::string record;
    const auto pageMatches = [&](const CdxCursor& c) {
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            if (!file_->readRecord(c.recnos[i], record)) return false;
            if (index_->recordKey(tag, *file_, record) != c.keys[i]) return false;
        }
        return true;
    };
    CdxCursor c;
    if (index_->first(tag, c) && !pageMatches(c)) return false;
    if (index_->last(tag, c) && !pageMatches(c)) return false;
    const std::uint32_t lastRecno = file_->recordCount();
    if (lastRecno == 0 || !file_->readRecord(lastRecno, record)) return true;
    const auto key = index_->recordKey(tag, *file_, record);
    return !key || index_->contains(tag, *key, lastRecno) || (tag.unique() && index_->contains(tag, *key, std::nullopt));
}

// The table says that a write of this program was under way when it last ended: each tag is
// brought to what its records give, provided that the differences are those one write leaves
// (the entries of at most a few records); a tag that differs more was not left so by this
// program and becomes unusable, untouched.
void Table::completeInterruptedWrite() {
    using Entry = std::pair<std::string, std::uint32_t>;
    const std::uint32_t count = file_->recordCount();
    std::vector<std::vector<Entry>> expected(index_->tagCount());
    std::string record;
    for (std::uint32_t r = 1; r <= count; ++r) {
        if (!file_->readRecord(r, record)) break;
        for (std::size_t t = 0; t < index_->tagCount(); ++t) {
            const CdxTag& tag = index_->tag(t);
            if (!tag.error.empty()) continue;
            if (auto k = index_->recordKey(tag, *file_, record)) expected[t].emplace_back(std::move(*k), r);
        }
    }
    for (std::size_t t = 0; t < index_->tagCount(); ++t) {
        auto& tag = const_cast<CdxTag&>(index_->tag(t));
        if (!tag.error.empty()) continue;
        std::vector<Entry>& want = expected[t];
        std::sort(want.begin(), want.end());
        if (tag.unique())  // the first record of each key
            want.erase(std::unique(want.begin(), want.end(), [](const Entry& a, const Entry& b) { return a.first == b.first; }),
                       want.end());
        std::vector<Entry> have;
        CdxCursor c;
        for (bool ok = index_->first(tag, c); ok; ok = index_->next(c)) have.emplace_back(c.key(), c.recno());
        std::sort(have.begin(), have.end());
        std::vector<Entry> missing, extra;
        std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
        std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(extra));
        std::vector<std::uint32_t> records;
        for (const auto* list : {&missing, &extra})
            for (const Entry& e : *list) records.push_back(e.second);
        std::sort(records.begin(), records.end());
        records.erase(std::unique(records.begin(), records.end()), records.end());
        if (records.size() > kMostRecordsOfOneWrite) {
            index_->setUnusable(t, unusableReason(tag));
            continue;
        }
        for (const Entry& e : extra) index_->remove(tag, e.first, e.second);
        for (const Entry& e : missing) index_->insert(tag, e.first, e.second);
    }
    index_->sync();
    file_->setUpdatePending(false);
}

void Table::setEof() {
    recno_ = file_->recordCount() + 1;
    eof_ = true;
    record_ = file_->blankRecord();
    cursorOnRecord_ = false;
}

void Table::load(std::uint32_t recno) {
    cursorOnRecord_ = false;
    if (!file_->readRecord(recno, record_)) {
        setEof();
        return;
    }
    recno_ = recno;
    eof_ = false;
}

bool Table::visible(std::uint32_t recno) const {
    std::string r;
    return file_->readRecord(recno, r) && r[0] != '*';
}

// The first visible record from `from` on in the direction of step (+1 or -1); 0 when none.
std::uint32_t Table::nextVisible(std::uint32_t from, int step) const {
    const std::uint32_t count = file_->recordCount();
    for (std::uint32_t r = from; r >= 1 && r <= count; r += static_cast<std::uint32_t>(step))
        if (visible(r)) return r;
    return 0;
}

bool Table::cursorVisible(const CdxCursor& c) const { return c.recno() <= file_->recordCount() && visible(c.recno()); }

const CdxTag* Table::controllingTag() const {
    return index_ && order_ > 0 ? &index_->tag(static_cast<std::size_t>(order_ - 1)) : nullptr;
}

const CdxTag& Table::requireTag() const {
    const CdxTag* tag = controllingTag();
    if (!tag) throw RuntimeError(fromUtf8("La tabla no tiene un índice activo"), {}, {ErrorArgument{'C', file_->path()}});
    return *tag;
}

// The controlling tag, when the program can compute its keys (seeks and keys need it).
const CdxTag& Table::requireKeys() const {
    const CdxTag& tag = requireTag();
    if (!tag.error.empty()) throw RuntimeError(tag.error, tag.name, {ErrorArgument{'C', index_->path()}});
    return tag;
}

bool Table::descending() const {
    const CdxTag* tag = controllingTag();
    return tag && tag->descending;
}

bool Table::orderFirst(const CdxTag& tag, CdxCursor& c) const { return tag.descending ? index_->last(tag, c) : index_->first(tag, c); }
bool Table::orderLast(const CdxTag& tag, CdxCursor& c) const { return tag.descending ? index_->first(tag, c) : index_->last(tag, c); }
bool Table::orderNext(CdxCursor& c) const { return c.tag->descending ? index_->prev(c) : index_->next(c); }
bool Table::orderPrev(CdxCursor& c) const { return c.tag->descending ? index_->next(c) : index_->prev(c); }

void Table::standOn(CdxCursor&& c) {
    load(c.recno());
    cursor_ = std::move(c);
    cursorOnRecord_ = true;
}

void Table::goTop() { goToEnd(true); }

void Table::goBottom() { goToEnd(false); }

// The first (or last) visible record in the controlling order, or in record order without one;
// an empty view leaves the pointer at the end with the begin-of-table state set too.
void Table::goToEnd(bool first) {
    commit();
    if (file_->mode() == OpenMode::Shared) file_->refreshCount();
    bof_ = false;
    if (const CdxTag* tag = controllingTag()) {
        CdxCursor c;
        bool ok = first ? orderFirst(*tag, c) : orderLast(*tag, c);
        while (ok && !cursorVisible(c)) ok = first ? orderNext(c) : orderPrev(c);
        if (ok) {
            standOn(std::move(c));
            return;
        }
    } else if (const std::uint32_t r = first ? nextVisible(1, 1) : nextVisible(file_->recordCount(), -1)) {
        load(r);
        return;
    }
    setEof();
    bof_ = true;
}

void Table::goTo(std::uint32_t recno) {
    commit();
    bof_ = false;
    load(recno);
}

// Puts cursor_ on the current record's entry (exact), or on the first entry of the tree after the
// place where it would stand when the record is not in the tag. False when no entry of the tree
// follows that place.
bool Table::placeCursor(bool& exact) {
    if (cursorOnRecord_) {
        exact = true;
        return true;
    }
    const CdxTag& tag = requireKeys();
    const auto key = index_->recordKey(tag, *file_, record_, false);
    const bool ok = index_->locate(tag, *key, recno_, cursor_);
    exact = ok && cursor_.recno() == recno_ && cursor_.key() == *key;
    cursorOnRecord_ = exact;
    return ok;
}

void Table::indexedSkip(long n) {
    const CdxTag& tag = requireTag();
    CdxCursor c;
    bool ok = false;
    if (n > 0) {
        if (eof_) return;
        bool exact = false;
        const bool placed = placeCursor(exact);
        c = std::move(cursor_);
        cursorOnRecord_ = false;  // until standOn puts it back
        if (exact) ok = orderNext(c);
        else if (!tag.descending) ok = placed;
        else ok = placed ? index_->prev(c) : index_->last(tag, c);  // the entry before the place
        while (ok && !cursorVisible(c)) ok = orderNext(c);
        while (ok && --n > 0) {
            ok = orderNext(c);
            while (ok && !cursorVisible(c)) ok = orderNext(c);
        }
        if (!ok) {
            setEof();
            return;
        }
    } else {
        if (eof_) {
            ok = orderLast(tag, c);
        } else {
            bool exact = false;
            const bool placed = placeCursor(exact);
            c = std::move(cursor_);
            cursorOnRecord_ = false;  // until standOn puts it back
            if (!tag.descending) ok = placed ? index_->prev(c) : index_->last(tag, c);
            else ok = exact ? index_->next(c) : placed;  // in the tree, the entry after the place
        }
        while (ok && !cursorVisible(c)) ok = orderPrev(c);
        while (ok && ++n < 0) {
            ok = orderPrev(c);
            while (ok && !cursorVisible(c)) ok = orderPrev(c);
        }
        if (!ok) {
            // Before the first record: stay on the first visible one.
            goTop();
            bof_ = true;
            return;
        }
    }
    standOn(std::move(c));
}

void Table::skip(long n) {
    commit();
    if (n == 0) {
        bof_ = false;
        if (eof_) setEof();
        else {
            const bool onEntry = cursorOnRecord_;
            load(recno_);
            cursorOnRecord_ = onEntry;
        }
        if (file_->recordCount() == 0) bof_ = true;
        return;
    }
    bof_ = false;
    if (controllingTag()) {
        indexedSkip(n);
        return;
    }
    if (n > 0) {
        while (n-- > 0 && !eof_) {
            const std::uint32_t r = nextVisible(recno_ + 1, 1);
            if (r) load(r);
            else setEof();
        }
        return;
    }
    while (n++ < 0) {
        const std::uint32_t r = eof_ ? nextVisible(file_->recordCount(), -1) : nextVisible(recno_ - 1, -1);
        if (r) {
            load(r);
            continue;
        }
        bof_ = true;
        if (const std::uint32_t first = nextVisible(1, 1)) load(first);
        else setEof();
        return;
    }
}

int Table::fieldIndex(std::string_view name) const {
    const int i = file_->fieldIndex(name);
    if (i < 0 || file_->fields()[static_cast<std::size_t>(i)].isSystem())
        throw RuntimeError(fromUtf8("Variable no existe"), std::string(name), {ErrorArgument{'C', file_->path()}});
    return i;
}

Value Table::field(std::string_view name) const { return field(fieldIndex(name)); }

// ---------------------------------------------------------------------------------------------
// Writing, with the index kept up to date

void Table::checkTagsWritable() const {
    if (file_->readOnly()) throw RuntimeError(fromUtf8("La tabla es de solo lectura"), {}, {ErrorArgument{'C', file_->path()}});
    if (!index_) return;
    for (std::size_t t = 0; t < index_->tagCount(); ++t) {
        const CdxTag& tag = index_->tag(t);
        if (!tag.error.empty()) throw RuntimeError(tag.error, tag.name, {ErrorArgument{'C', index_->path()}});
    }
}

std::vector<std::optional<std::string>> Table::keysOf(const std::string& record) const {
    std::vector<std::optional<std::string>> keys;
    if (index_)
        for (std::size_t t = 0; t < index_->tagCount(); ++t) keys.push_back(index_->recordKey(index_->tag(t), *file_, record));
    return keys;
}

void Table::updateIndex(std::uint32_t recno, const std::vector<std::optional<std::string>>& before,
                        const std::vector<std::optional<std::string>>& after) {
    if (!index_) return;
    cursorOnRecord_ = false;
    for (std::size_t t = 0; t < index_->tagCount(); ++t) {
        if (before[t] == after[t]) continue;
        auto& tag = const_cast<CdxTag&>(index_->tag(t));
        const bool held = before[t] && index_->remove(tag, *before[t], recno);
        if (!tag.unique()) {
            if (after[t]) index_->insert(tag, *after[t], recno);
            continue;
        }
        // A unique tag holds the first record of each key: the record that held the old key
        // hands it to the next record that has it, and takes the new key when it comes first.
        if (held) {
            std::string other;
            for (std::uint32_t r = 1; r <= file_->recordCount(); ++r) {
                if (r == recno || !file_->readRecord(r, other)) continue;
                if (index_->recordKey(tag, *file_, other) == before[t]) {
                    index_->insert(tag, *before[t], r);
                    break;
                }
            }
        }
        if (!after[t]) continue;
        CdxCursor c;
        if (index_->locate(tag, *after[t], 0, c) && c.key() == *after[t]) {
            if (c.recno() < recno) continue;
            index_->remove(tag, *after[t], c.recno());
        }
        index_->insert(tag, *after[t], recno);
    }
}

void Table::appendBlank() {
    commit();
    checkTagsWritable();
    record_ = file_->blankRecord();
    recno_ = file_->recordCount() + 1;
    eof_ = bof_ = false;
    cursorOnRecord_ = false;
    pending_ = true;
}

void Table::appendRecord(const std::vector<std::pair<std::string_view, Value>>& values) {
    appendBlank();
    try {
        for (const auto& [name, value] : values) replace(name, value);
    } catch (const RuntimeError&) {
        pending_ = false;  // never written: the table is as it was
        setEof();
        throw;
    }
    commit();
}

// The record in one write with the end-of-file mark, on the device; then the count, on the device;
// then its keys. The header announces the index update before the record is written, so that a
// crash before the keys are in is completed on the next open (verifyIndex).
void Table::commit() {
    if (!pending_) return;
    const bool indexed = index_ && index_->tagCount() > 0;
    // A flag left by an earlier crash that this open did not resolve stays as it is.
    const bool announce = indexed && !file_->updatePending();
    if (announce) file_->setUpdatePending(true);
    std::uint32_t recno = 0;
    try {
        recno = file_->appendRecord(record_);
    } catch (const RuntimeError&) {
        // The file is as it was (DbfFile::appendRecords): the record is dropped, not tried again
        // later, and the index, untouched, needs no completing.
        pending_ = false;
        setEof();
        try {
            if (announce) file_->setUpdatePending(false);
        } catch (const RuntimeError&) {
            // Left set, the flag only makes the next open compare the index with the table.
        }
        throw;
    }
    pending_ = false;
    recno_ = recno;
    if (!indexed) return;
    for (std::size_t t = 0; t < index_->tagCount(); ++t) {
        auto& tag = const_cast<CdxTag&>(index_->tag(t));
        const auto key = index_->recordKey(tag, *file_, record_);
        if (!key || (tag.unique() && index_->contains(tag, *key, std::nullopt))) continue;
        index_->insert(tag, *key, recno);
    }
    if (file_->durable()) index_->sync();
    if (announce) file_->setUpdatePending(false);
}

void Table::replace(std::string_view name, const Value& value) {
    const int i = fieldIndex(name);
    if (eof_) return;  // the blank record at end-of-table takes no value
    checkTagsWritable();
    const FieldInfo& f = file_->fields()[static_cast<std::size_t>(i)];
    const std::string bytes = file_->encodeField(i, value);
    std::string updated = record_;
    updated.replace(static_cast<std::size_t>(f.offset), bytes.size(), bytes);
    const int nullFlags = file_->setNull(updated, i, value.isNil());
    if (pending_) {
        record_ = std::move(updated);
        return;
    }
    const auto before = keysOf(record_);
    const auto after = keysOf(updated);
    const bool announce = before != after && !file_->updatePending();
    if (announce) file_->setUpdatePending(true);
    file_->writeField(recno_, i, bytes);
    if (nullFlags >= 0) file_->writeField(recno_, nullFlags, std::string(file_->rawField(updated, nullFlags)));
    record_ = std::move(updated);
    updateIndex(recno_, before, after);
    if (announce) file_->setUpdatePending(false);
}

void Table::zap() {
    checkTagsWritable();
    pending_ = false;  // an appended record not yet written goes with the others
    file_->zap();
    if (index_) index_->rebuild(*file_);
    goTop();
}

std::uint32_t Table::importText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RuntimeError(fromUtf8("No se puede abrir el fichero"), "importText", {ErrorArgument{'C', path}});
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw RuntimeError(fromUtf8("Error de lectura del fichero"), "importText", {ErrorArgument{'C', path}});
    commit();
    checkTagsWritable();
    if (!text.empty() && text.back() == kEndOfFile) text.pop_back();

    const std::string blank = file_->blankRecord();
    std::string records;
    std::uint32_t added = 0;
    std::uint32_t last = 0;
    const auto flush = [&]() {
        if (!records.empty()) last = file_->appendRecords(records);
        records.clear();
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        if (end > start && end < text.size() && text[end - 1] == '\r') --end;  // CR LF
        const std::string_view line(text.data() + start, end - start);
        std::string record = blank;
        std::size_t pos = 0;
        for (const FieldInfo& f : file_->fields()) {
            const auto len = static_cast<std::size_t>(f.length);
            if (f.type == 'C' || f.type == 'N' || f.type == 'D' || f.type == 'L') {
                const std::string_view slice = pos < line.size() ? line.substr(pos, len) : std::string_view();
                record.replace(static_cast<std::size_t>(f.offset), len, padRight(slice, len));
            }
            pos += len;
        }
        records += record;
        ++added;
        if (records.size() >= kImportChunk) flush();
        start = next;
    }
    flush();
    if (added > 0) {
        if (index_) index_->rebuild(*file_);
        bof_ = false;
        load(last);
    }
    return added;
}

void Table::setDurable(bool durable) { file_->setDurable(durable); }

// ---------------------------------------------------------------------------------------------
// Orders, seeks and keys

void Table::createIndex(const std::vector<CdxTagSpec>& tags) {
    commit();
    std::string path;
    if (index_) path = index_->path();
    else if (auto existing = companionFile(file_->path(), ".cdx")) path = *existing;
    else {
        const std::string& p = file_->path();
        const std::size_t slash = p.rfind('/');
        const std::size_t dot = p.rfind('.');
        path = (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? p : p.substr(0, dot)) + ".cdx";
    }
    // Made (and refused) before the open index is let go: a tag that cannot be made leaves the
    // table with its index, both files as they were.
    CdxIndex::create(path, *file_, tags);
    index_.reset();
    index_ = CdxIndex::open(path, *file_, file_->mode());
    file_->setIndexFlag(true);
    order_ = 1;
    goTop();
}

void Table::setOrder(int order) {
    const int count = index_ ? static_cast<int>(index_->tagCount()) : 0;
    if (order < 0 || order > count)
        throw RuntimeError(fromUtf8("Orden de índice no existe"), "setOrder", {ErrorArgument{'N', std::to_string(order)}});
    order_ = order;
    cursorOnRecord_ = false;
}

void Table::setOrder(std::string_view tagName) {
    const int i = index_ ? index_->tagIndex(tagName) : -1;
    if (i < 0) throw RuntimeError(fromUtf8("Etiqueta de índice no existe"), "setOrder", {ErrorArgument{'C', std::string(tagName)}});
    setOrder(i + 1);
}

std::string Table::indexKey() const {
    const CdxTag* tag = controllingTag();
    return tag ? tag->keyText : std::string();
}

// The visible entry, in the tag's order, where a seek for the value stops: the first one that
// does not come before the value, or (last) the last one that does not come after it. Sets found_.
bool Table::seekEntry(const Value& value, bool last, CdxCursor& c) {
    commit();
    const CdxTag& tag = requireKeys();
    const std::string key = index_->seekKey(tag, value);
    bof_ = false;
    // In the tree (always ascending) the two ends swap for a descending tag.
    bool ok = tag.descending != last ? index_->seekLast(tag, key, c) : index_->seek(tag, key, c);
    while (ok && !cursorVisible(c)) ok = last ? orderPrev(c) : orderNext(c);
    found_ = ok && c.key().compare(0, key.size(), key) == 0;
    return ok;
}

bool Table::seek(const Value& value, bool soft) {
    CdxCursor c;
    const bool ok = seekEntry(value, false, c);
    if (ok && (found_ || soft)) standOn(std::move(c));
    else setEof();
    return found_;
}

bool Table::seekLast(const Value& value) {
    CdxCursor c;
    if (seekEntry(value, true, c)) {
        standOn(std::move(c));
    } else {
        goTop();
        bof_ = true;
    }
    return found_;
}

std::optional<std::string> Table::storedKey() {
    if (eof_ || pending_ || !controllingTag()) return std::nullopt;
    bool exact = false;
    if (!placeCursor(exact) || !exact) return std::nullopt;
    return cursor_.key();
}

Value Table::keyValue() const {
    const CdxTag& tag = requireKeys();
    const ExprResult r = tag.key->eval(*file_, record_);
    if (r.null) return Value();
    if (r.value.type() == 'C') return toProgramText(file_->codePage(), r.value.text());
    return r.value;
}

}  // namespace zentrav
