#include "table/table.h"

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
    if (auto cdx = companionFile(path, ".cdx")) {
        t->index_ = CdxIndex::open(*cdx, *t->file_, mode);
        t->order_ = t->index_->tagCount() > 0 ? 1 : 0;
        t->verifyIndex();
    }
    t->goTop();
    return t;
}

Table::~Table() = default;

// An append whose index update a crash cut short leaves the last record out of the index: such
// an index is rebuilt from the table when it is opened for writing.
void Table::verifyIndex() {
    if (file_->readOnly() || file_->mode() != OpenMode::Exclusive || file_->recordCount() == 0) return;
    for (std::size_t t = 0; t < index_->tagCount(); ++t)
        if (!index_->tag(t).error.empty() || index_->tag(t).descending) return;
    std::string last;
    const std::uint32_t recno = file_->recordCount();
    if (!file_->readRecord(recno, last)) return;
    for (std::size_t t = 0; t < index_->tagCount(); ++t) {
        const CdxTag& tag = index_->tag(t);
        const auto key = index_->recordKey(tag, *file_, last);
        if (key && !index_->contains(tag, *key, tag.unique() ? std::nullopt : std::optional<std::uint32_t>(recno))) {
            index_->rebuild(*file_);
            return;
        }
    }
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

void Table::goTop() { goToEnd(true); }

void Table::goBottom() { goToEnd(false); }

// The first (or last) visible record in the controlling order, or in record order without one;
// an empty view leaves the pointer at the end with the begin-of-table state set too.
void Table::goToEnd(bool first) {
    if (file_->mode() == OpenMode::Shared) file_->refreshCount();
    bof_ = false;
    if (const CdxTag* tag = controllingTag()) {
        CdxCursor c;
        bool ok = first ? index_->first(*tag, c) : index_->last(*tag, c);
        while (ok && !cursorVisible(c)) ok = first ? index_->next(c) : index_->prev(c);
        if (ok) {
            load(c.recno());
            cursor_ = c;
            cursorOnRecord_ = true;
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
    bof_ = false;
    load(recno);
}

// Puts cursor_ on the current record's entry (exact), or on the first entry after the place
// where it would stand when the record is not in the tag. False when no entry follows.
bool Table::placeCursor(bool& exact) {
    if (cursorOnRecord_) {
        exact = true;
        return true;
    }
    const CdxTag& tag = requireTag();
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
        ok = placeCursor(exact);
        c = cursor_;
        if (ok && exact) ok = index_->next(c);
        while (ok && !cursorVisible(c)) ok = index_->next(c);
        while (ok && --n > 0) {
            ok = index_->next(c);
            while (ok && !cursorVisible(c)) ok = index_->next(c);
        }
        if (!ok) {
            setEof();
            return;
        }
    } else {
        if (eof_) {
            ok = index_->last(tag, c);
        } else {
            bool exact = false;
            ok = placeCursor(exact);
            c = cursor_;
            ok = ok ? index_->prev(c) : index_->last(tag, c);
        }
        while (ok && !cursorVisible(c)) ok = index_->prev(c);
        while (ok && ++n < 0) {
            ok = index_->prev(c);
            while (ok && !cursorVisible(c)) ok = index_->prev(c);
        }
        if (!ok) {
            // Before the first record: stay on the first visible one.
            goTop();
            bof_ = true;
            return;
        }
    }
    load(c.recno());
    cursor_ = c;
    cursorOnRecord_ = true;
}

void Table::skip(long n) {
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
    if (!index_) return;
    for (std::size_t t = 0; t < index_->tagCount(); ++t) {
        const CdxTag& tag = index_->tag(t);
        if (!tag.error.empty()) throw RuntimeError(tag.error, tag.name, {ErrorArgument{'C', index_->path()}});
        if (tag.descending)
            throw RuntimeError(fromUtf8("Índice descendente: no se puede actualizar"), tag.name, {ErrorArgument{'C', index_->path()}});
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
    checkTagsWritable();
    const std::string blank = file_->blankRecord();
    const std::uint32_t recno = file_->appendRecord(blank);
    record_ = blank;
    recno_ = recno;
    eof_ = bof_ = false;
    cursorOnRecord_ = false;
    if (index_) {
        for (std::size_t t = 0; t < index_->tagCount(); ++t) {
            auto& tag = const_cast<CdxTag&>(index_->tag(t));
            const auto key = index_->recordKey(tag, *file_, record_);
            if (!key || (tag.unique() && index_->contains(tag, *key, std::nullopt))) continue;
            index_->insert(tag, *key, recno);
        }
        if (file_->durable()) index_->sync();
    }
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
    const auto before = keysOf(record_);
    file_->writeField(recno_, i, bytes);
    if (nullFlags >= 0) file_->writeField(recno_, nullFlags, std::string(file_->rawField(updated, nullFlags)));
    record_ = std::move(updated);
    updateIndex(recno_, before, keysOf(record_));
}

void Table::zap() {
    checkTagsWritable();
    file_->zap();
    if (index_) index_->rebuild(*file_);
    goTop();
}

std::uint32_t Table::importText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RuntimeError(fromUtf8("No se puede abrir el fichero"), "importText", {ErrorArgument{'C', path}});
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw RuntimeError(fromUtf8("Error de lectura del fichero"), "importText", {ErrorArgument{'C', path}});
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
    std::string path;
    if (index_) path = index_->path();
    else if (auto existing = companionFile(file_->path(), ".cdx")) path = *existing;
    else {
        const std::string& p = file_->path();
        const std::size_t slash = p.rfind('/');
        const std::size_t dot = p.rfind('.');
        path = (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? p : p.substr(0, dot)) + ".cdx";
    }
    index_.reset();
    CdxIndex::create(path, *file_, tags);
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

bool Table::seek(const Value& value, bool soft) {
    const CdxTag& tag = requireTag();
    if (!tag.error.empty()) throw RuntimeError(tag.error, tag.name, {ErrorArgument{'C', index_->path()}});
    if (tag.descending)
        throw RuntimeError(fromUtf8("Índice descendente: búsqueda no admitida"), tag.name, {ErrorArgument{'C', index_->path()}});
    const std::string key = index_->seekKey(tag, value);
    bof_ = false;
    CdxCursor c;
    bool ok = index_->seek(tag, key, c);
    while (ok && !cursorVisible(c)) ok = index_->next(c);
    found_ = ok && c.key().compare(0, key.size(), key) == 0;
    if (ok && (found_ || soft)) {
        load(c.recno());
        cursor_ = c;
        cursorOnRecord_ = true;
    } else {
        setEof();
    }
    return found_;
}

std::optional<std::string> Table::storedKey() {
    if (eof_ || !controllingTag()) return std::nullopt;
    bool exact = false;
    if (!placeCursor(exact) || !exact) return std::nullopt;
    return cursor_.key();
}

Value Table::keyValue() const {
    const CdxTag& tag = requireTag();
    if (!tag.error.empty()) throw RuntimeError(tag.error, tag.name, {ErrorArgument{'C', index_->path()}});
    const ExprResult r = tag.key->eval(*file_, record_);
    return r.null ? Value() : r.value;
}

}  // namespace zentrav
