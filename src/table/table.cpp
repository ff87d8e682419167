#include "table/table.h"

#include "core/error.h"
#include "core/text.h"

namespace zentrav {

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
    if (auto cdx = companionFile(path, ".cdx")) t->indexPath_ = *cdx;
    t->goTop();
    return t;
}

Table::~Table() = default;

void Table::setEof() {
    recno_ = file_->recordCount() + 1;
    eof_ = true;
    record_ = file_->blankRecord();
}

void Table::load(std::uint32_t recno) {
    if (!file_->readRecord(recno, record_)) {
        setEof();
        return;
    }
    recno_ = recno;
    eof_ = false;
}

bool Table::visible(std::uint32_t recno) {
    std::string r;
    return file_->readRecord(recno, r) && r[0] != '*';
}

// The first visible record from `from` on in the direction of step (+1 or -1); 0 when none.
std::uint32_t Table::nextVisible(std::uint32_t from, int step) {
    const std::uint32_t count = file_->recordCount();
    for (std::uint32_t r = from; r >= 1 && r <= count; r += static_cast<std::uint32_t>(step))
        if (visible(r)) return r;
    return 0;
}

void Table::goTop() {
    if (file_->mode() == OpenMode::Shared) file_->refreshCount();
    bof_ = false;
    if (const std::uint32_t r = nextVisible(1, 1)) {
        load(r);
    } else {
        setEof();
        bof_ = true;
    }
}

void Table::goBottom() {
    if (file_->mode() == OpenMode::Shared) file_->refreshCount();
    bof_ = false;
    if (const std::uint32_t r = nextVisible(file_->recordCount(), -1)) {
        load(r);
    } else {
        setEof();
        bof_ = true;
    }
}

void Table::goTo(std::uint32_t recno) {
    bof_ = false;
    load(recno);
}

void Table::skip(long n) {
    if (n == 0) {
        bof_ = false;
        if (eof_) setEof();
        else load(recno_);
        if (file_->recordCount() == 0) bof_ = true;
        return;
    }
    bof_ = false;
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
        // Before the first record: stay on the first visible one (none in an empty table).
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

void Table::appendBlank() {
    if (!indexPath_.empty())
        throw RuntimeError(fromUtf8("La tabla tiene un índice compuesto que no puede actualizarse"), "appendBlank",
                           {ErrorArgument{'C', indexPath_}});
    const std::string blank = file_->blankRecord();
    const std::uint32_t recno = file_->appendRecord(blank);
    record_ = blank;
    recno_ = recno;
    eof_ = bof_ = false;
}

void Table::replace(std::string_view name, const Value& value) {
    const int i = fieldIndex(name);
    if (eof_) return;  // the blank record at end-of-table takes no value
    const std::string bytes = file_->encodeField(i, value);
    file_->writeField(recno_, i, bytes);
    const FieldInfo& f = file_->fields()[static_cast<std::size_t>(i)];
    record_.replace(static_cast<std::size_t>(f.offset), bytes.size(), bytes);
}

}  // namespace zentrav
