// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/cdx.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"
#include "table/fileio.h"
#include "core/text.h"

namespace zentrav {

namespace {

// Every page offset is a multiple of this; readPage rejects any offset that is not.
constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kHeaderBytes = 1024;   // a tag header and its expression pool
constexpr std::size_t kExpressionPoolAt = 512;  // where the pool begins in the tag header
constexpr std::size_t kExpressionPoolBytes = kHeaderBytes - kExpressionPoolAt;
// Leaf header: attributes (0), entry count (2), left (4) and right (8) links, free bytes (12),
// record-number mask (14), duplicate and trailing masks (18, 19), bit widths of record number,
// duplicate and trailing counts (20, 21, 22), and bytes per entry (23).
constexpr int kLeafHead = 24;                   // bytes before a leaf's entries
// Interior header: attributes, entry count, left and right links. Each entry that follows is the
// key, then the record number and the child offset, each as four bytes.
constexpr int kInteriorHead = 12;
// Bounds a tag's key length, including the leading NULL byte of a nullable tag.
constexpr int kMaxKeyLength = 240;
constexpr int kTagNameLength = 10;
// Bounds every descent from a root, so that a damaged tree whose children loop back is reported as
// damaged and does not hang.
constexpr int kMaxDepth = 32;
// Attribute bits of a page: kRoot marks the top page of a tree and kLeaf marks a page of record
// entries.
constexpr std::uint16_t kRoot = 1;
constexpr std::uint16_t kLeaf = 2;
constexpr long kJulianDayOfDay0 = 1721426;     // Julian day number of 1 January of year 1
constexpr long kJulianDayOfLastDay = 5373484;  // of 31 December 9999
constexpr std::uint8_t kOptionUnique = 0x01;
constexpr std::uint8_t kOptionNullable = 0x02;
constexpr std::uint8_t kOptionFor = 0x08;
constexpr std::uint8_t kOptionsCompound = 0x60;  // compact format, compound file




// (key, recno) order: the key's bytes unsigned, then the record number.
int compareEntry(const std::string& k1, std::uint32_t r1, const std::string& k2, std::uint32_t r2) {
    const int c = k1.compare(k2);  // std::char_traits<char>::compare is memcmp: unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
    return r1 < r2 ? -1 : (r1 > r2 ? 1 : 0);
}

// The key compared over the prefix's length; a key shorter than the prefix is lower.
int comparePrefix(const std::string& key, std::string_view prefix) {
    // Example: the key "ABC" against the prefix "AB" gives 0 (it matches); "A" against "AB" gives
    // -1.
    const std::size_t n = std::min(key.size(), prefix.size());
    const int c = std::memcmp(key.data(), prefix.data(), n);
    if (c != 0) return c < 0 ? -1 : 1;
    return key.size() < prefix.size() ? -1 : 0;
}

int bitsFor(std::uint32_t v) {
    // The fewest bits that hold `v`, at least 1. Examples: 0 and 1 give 1, 240 gives 8, 256 gives
    // 9.
    int b = 1;
    while (b < 32 && (std::uint64_t{1} << b) <= v) ++b;
    return b;
}

std::string encodeDouble(double v) {
    if (v == 0) v = 0;  // -0 sorts with 0
    auto bits = std::bit_cast<std::uint64_t>(v);
    bits = (bits >> 63) ? ~bits : (bits | (std::uint64_t{1} << 63));
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
    return out;
}

double decodeDouble(std::string_view b) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
    // A set top bit means the value was not negative, so only that bit is cleared; otherwise every
    // bit was inverted and is inverted back.
    bits = (bits >> 63) ? (bits & ~(std::uint64_t{1} << 63)) : ~bits;
    return std::bit_cast<double>(bits);
}

std::string encodeInteger(std::int32_t v) {
    std::string out(4, '\0');
    // Flipping the sign bit turns -1 into 0x7FFFFFFF and 0 into 0x80000000, so the bytes of
    // negative numbers sort below those of positive ones.
    put32be(out.data(), static_cast<std::uint32_t>(v) ^ 0x80000000u);
    return out;
}

// The empty date gives 0, below every real day; any other date is offset so that a serial of 0
// gives kJulianDayOfDay0.
long julianDay(const Date& d) { return d.empty() ? 0 : d.serial() + kJulianDayOfDay0; }


}  // namespace

// One page as decoded in memory. Leaf keys are expanded to the full key length. Interior entries
// hold, for each child, the key and record number of that child's last entry.
struct CdxIndex::Page {
    std::uint32_t offset = 0;
    std::uint16_t attr = 0;
    // The page offsets of the neighbours on the same level; -1 when there is none.
    std::int32_t left = -1;
    std::int32_t right = -1;
    std::vector<std::string> keys;
    std::vector<std::uint32_t> recnos;
    std::vector<std::uint32_t> children;  // interior pages only
    bool leaf() const { return (attr & kLeaf) != 0; }
    std::size_t size() const { return keys.size(); }
    void erase(std::size_t i) {
        keys.erase(keys.begin() + static_cast<long>(i));
        recnos.erase(recnos.begin() + static_cast<long>(i));
        if (!leaf()) children.erase(children.begin() + static_cast<long>(i));
    }
};

// One page on the way down from the root, with the index of the entry whose child was taken.
// Splits and separator updates walk back up these steps.
struct CdxIndex::Step {
    Page page;
    std::size_t index = 0;
};

namespace {

// Leaf encoding: the fewest bytes an entry that hold the largest record number and counts up to
// the key length; the key bytes from the page's end backwards. Empty when the keys do not fit.
std::string encodeLeaf(const std::vector<std::string>& keys, const std::vector<std::uint32_t>& recnos, int keyLength,
                       char pad, std::uint16_t attr, std::int32_t left, std::int32_t right) {
    // An empty leaf still gets a width, computed from a record number of 1.
    const std::uint32_t maxRecno = recnos.empty() ? 1 : *std::max_element(recnos.begin(), recnos.end());
    const int countBits = bitsFor(static_cast<std::uint32_t>(keyLength));
    // Example: a key length of 10 needs 4-bit counts. With a largest record number of 1000 (10
    // bits), an entry takes (10 + 8 + 7) / 8 = 3 bytes, and the record number gets the 16 bits
    // left over.
    const int bytesPerEntry = (bitsFor(maxRecno) + 2 * countBits + 7) / 8;
    const int recnoBits = std::min(32, bytesPerEntry * 8 - 2 * countBits);
    std::string page(kPage, '\0');
    put16(&page[0], attr);
    put16(&page[2], static_cast<unsigned>(keys.size()));
    put32(&page[4], static_cast<std::uint32_t>(left));
    put32(&page[8], static_cast<std::uint32_t>(right));
    put32(&page[14], recnoBits == 32 ? 0xFFFFFFFFu : ((1u << recnoBits) - 1));
    page[18] = static_cast<char>((1u << countBits) - 1);
    page[19] = static_cast<char>((1u << countBits) - 1);
    page[20] = static_cast<char>(recnoBits);
    page[21] = static_cast<char>(countBits);
    page[22] = static_cast<char>(countBits);
    page[23] = static_cast<char>(bytesPerEntry);
    // Entries grow forward from the header and key bytes grow backward from the page end; the page
    // is full when the two would cross.
    int dataEnd = static_cast<int>(kPage);
    const int entriesEnd = kLeafHead + static_cast<int>(keys.size()) * bytesPerEntry;
    const std::string* previous = nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        int trail = 0;
        while (trail < keyLength && key[static_cast<std::size_t>(keyLength - 1 - trail)] == pad) ++trail;
        int dup = 0;
        // Leading bytes shared with the previous key are not stored either. The count is limited
        // so that shared and trailing bytes never overlap.
        if (previous)
            while (dup < keyLength - trail && (*previous)[static_cast<std::size_t>(dup)] == key[static_cast<std::size_t>(dup)]) ++dup;
        // Example: "SMITH     " after "SMALL     " with key length 10 has 5 trailing blanks and 2
        // shared bytes, so only "ITH" is stored.
        const int stored = keyLength - dup - trail;
        dataEnd -= stored;
        if (dataEnd < entriesEnd) return {};
        std::memcpy(&page[static_cast<std::size_t>(dataEnd)], key.data() + dup, static_cast<std::size_t>(stored));
        // An entry packs the record number in the low bits, the shared count above it and the
        // trailing count on top, and is written low byte first.
        const std::uint64_t entry = recnos[i] | (static_cast<std::uint64_t>(dup) << recnoBits) |
                                    (static_cast<std::uint64_t>(trail) << (recnoBits + countBits));
        for (int b = 0; b < bytesPerEntry; ++b)
            page[static_cast<std::size_t>(kLeafHead + static_cast<int>(i) * bytesPerEntry + b)] =
                static_cast<char>((entry >> (8 * b)) & 0xFF);
        previous = &key;
    }
    // The free space recorded in the header is the gap between the last entry and the lowest key
    // byte.
    put16(&page[12], static_cast<unsigned>(dataEnd - entriesEnd));
    return page;
}

std::string encodeInterior(const std::vector<std::string>& keys, const std::vector<std::uint32_t>& recnos,
                           const std::vector<std::uint32_t>& children, int keyLength, std::uint16_t attr,
                           std::int32_t left, std::int32_t right) {
    // Example: with a key length of 10 an entry takes 18 bytes, so an interior page holds (512 -
    // 12) / 18 = 27 entries.
    const auto entry = static_cast<std::size_t>(keyLength + 8);
    // The empty result tells storeNode to split the page.
    if (kInteriorHead + keys.size() * entry > kPage) return {};
    std::string page(kPage, '\0');
    put16(&page[0], attr);
    put16(&page[2], static_cast<unsigned>(keys.size()));
    put32(&page[4], static_cast<std::uint32_t>(left));
    put32(&page[8], static_cast<std::uint32_t>(right));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        char* p = &page[kInteriorHead + i * entry];
        std::memcpy(p, keys[i].data(), static_cast<std::size_t>(keyLength));
        put32be(p + keyLength, recnos[i]);
        put32be(p + keyLength + 4, children[i]);
    }
    return page;
}

std::string tagHeader(std::uint32_t root, int keyLength, std::uint8_t options, std::uint8_t signature,
                      const std::string& key, const std::string& condition, bool descending) {
    // Tag header layout: root (0), key length (12), options (14), signature (15), descending flag
    // (502), the lengths with zero byte of the key, the condition and again the key (504, 506,
    // 510), then the key and condition in the pool at 512. The zero-filled buffer supplies the
    // zero byte after the key.
    std::string h(kHeaderBytes, '\0');
    put32(&h[0], root);
    put16(&h[12], static_cast<unsigned>(keyLength));
    h[14] = static_cast<char>(options);
    h[15] = static_cast<char>(signature);
    put16(&h[502], descending ? 1 : 0);
    put16(&h[504], static_cast<unsigned>(key.size() + 1));
    put16(&h[506], static_cast<unsigned>(condition.size() + 1));
    put16(&h[510], static_cast<unsigned>(key.size() + 1));
    std::memcpy(&h[kExpressionPoolAt], key.data(), key.size());
    std::memcpy(&h[kExpressionPoolAt + key.size() + 1], condition.data(), condition.size());
    return h;
}

// Parses the tag's expressions and settles the kind, the pad byte and (when creating) the key
// length and the NULL option. A tag read from a file whose expressions fall outside the
// language keeps the reason in `error` and can still be walked by its stored keys.
void prepareTag(CdxTag& tag, const DbfFile& table, bool creating) {
    // A blank record is evaluated to learn the key's type and, for text, its length: a character
    // key is exactly as long as the text its expression gives on a blank record.
    try {
        const auto bad = [&](const char* why) {
            throw RuntimeError(fromUtf8("Expresión de índice no admitida: ") + fromUtf8(why), tag.keyText,
                               {ErrorArgument{'C', tag.name}});
        };
        tag.key = Expression::parse(tag.keyText, table);
        if (!tag.forText.empty()) tag.condition = Expression::parse(tag.forText, table);
        const std::string blank = table.blankRecord();
        const ExprResult r = tag.key->eval(table, blank);
        const int sole = tag.key->soleField();
        const FieldInfo* field = sole >= 0 ? &table.fields()[static_cast<std::size_t>(sole)] : nullptr;
        // Only a key made of a single field that has a NULL bit gets the leading NULL byte.
        if (creating) tag.nullable = field && field->nullBit >= 0;
        else tag.nullable = (tag.options & kOptionNullable) != 0;
        int body = 0;
        switch (r.value.type()) {
        case 'C': tag.kind = KeyKind::Character; body = static_cast<int>(r.value.text().size()); break;
        case 'L': tag.kind = KeyKind::Character; body = 1; break;
        case 'N':
            // A numeric key is stored as a four-byte integer only when it is a single field of
            // type 'I'; any other number is stored as an eight-byte double.
            tag.kind = field && field->type == 'I' ? KeyKind::Integer : KeyKind::Double;
            body = tag.kind == KeyKind::Integer ? 4 : 8;
            break;
        case 'D': tag.kind = KeyKind::Date; body = 8; break;
        default: bad("tipo de clave");
        }
        // The body plus the optional NULL byte must be 1 to 240 bytes long.
        if (body < 1 || body + (tag.nullable ? 1 : 0) > kMaxKeyLength) bad("longitud de clave");
        if (creating) tag.keyLength = body + (tag.nullable ? 1 : 0);
        else if (tag.keyLength != body + (tag.nullable ? 1 : 0)) bad("la longitud de la clave no corresponde");
        if (tag.condition && tag.condition->eval(table, blank).value.type() != 'L') bad("la condición FOR no es lógica");
        tag.pad = tag.kind == KeyKind::Character ? ' ' : '\0';
        if (creating) {
            // A new tag always gets the compound-file bits, plus the NULL and FOR bits when they
            // apply.
            tag.options = static_cast<std::uint8_t>(kOptionsCompound | (tag.nullable ? kOptionNullable : 0));
            if (tag.condition) tag.options |= kOptionFor;
        }
    } catch (const RuntimeError& e) {
        // A tag being created must fail loudly. A tag read from a file keeps its reason instead,
        // and recordKey throws that reason when a key is needed.
        if (creating) throw;
        tag.key.reset();
        tag.condition.reset();
        tag.error = e.description() + ": " + tag.keyText + (tag.forText.empty() ? "" : " FOR " + tag.forText);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and reading

CdxIndex::~CdxIndex() {
    if (fd_ >= 0) ::close(fd_);
}

void CdxIndex::damaged() const {
    throw RuntimeError(fromUtf8("El índice está dañado"), {}, fileArgument(path_));
}

std::unique_ptr<CdxIndex> CdxIndex::open(const std::string& path, const DbfFile& table, OpenMode mode) {
    std::unique_ptr<CdxIndex> x(new CdxIndex);
    x->path_ = path;
    x->fd_ = isWritable(path) ? ::open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
    // The file is reopened read-only when it is not writable or the read-write open was refused
    // for permissions; any other failure leaves -1 and throws.
    if (x->fd_ < 0 && (!isWritable(path) || errno == EACCES || errno == EROFS || errno == EPERM)) {
        x->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        x->readOnly_ = true;
    }
    if (x->fd_ < 0) throw RuntimeError(fromUtf8("No se puede abrir el fichero"), "useTable", fileArgument(path));
    // The lock is taken without waiting: the open fails at once when another process holds a
    // conflicting lock. The unique_ptr closes the descriptor if this throws.
    if (flock(x->fd_, (mode == OpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        throw RuntimeError(fromUtf8("El fichero está en uso por otro programa"), "useTable", fileArgument(path));
    // Pages are cached only with an exclusive lock or in read-only mode; a shared read-write index
    // reads every page from the file.
    x->cacheable_ = mode == OpenMode::Exclusive || x->readOnly_;
    x->load(table);
    return x;
}

void CdxIndex::load(const DbfFile& table) {
    codePage_ = table.codePage();
    cache_.clear();
    tags_.clear();
    specs_.clear();
    unsigned char h[kHeaderBytes];
    // The file starts with the directory's own tag header. The directory tree's keys are tag
    // names, blank-padded to 10 bytes, and its record numbers are the offsets of the tags'
    // headers.
    if (!readAll(fd_, h, sizeof h, 0)) damaged();
    CdxTag directory;
    directory.root = get32(h);
    directory.keyLength = get16(h + 12);
    directory.pad = ' ';
    if (directory.keyLength < 1 || directory.keyLength > kMaxKeyLength) damaged();
    CdxCursor c;
    for (bool more = first(directory, c); more; more = next(c)) {
        auto tag = std::make_unique<CdxTag>();
        // c_str() stops at the first zero byte, and the right-trim then drops the blank padding.
        tag->name = RTRIM(std::string(c.key().c_str()));
        tag->header = c.recno();
        unsigned char t[kHeaderBytes];
        // A tag header must start on a page boundary and be readable in full.
        if (tag->header % kPage != 0 || !readAll(fd_, t, sizeof t, tag->header)) damaged();
        tag->root = get32(t);
        tag->keyLength = get16(t + 12);
        tag->options = t[14];
        tag->descending = get16(t + 502) != 0;
        if (tag->keyLength < 1 || tag->keyLength > kMaxKeyLength) damaged();
        // The key length read from the header includes the key's zero byte and is capped at the
        // pool size. A length of 0 still scans 1 byte, which gives an empty key.
        const std::size_t keyLen = std::min<std::size_t>(get16(t + 510), kExpressionPoolBytes);
        const auto* pool = reinterpret_cast<const char*>(t + kExpressionPoolAt);
        tag->keyText = std::string(pool, strnlen(pool, keyLen ? keyLen : 1));
        if (tag->options & kOptionFor) {
            // The FOR text starts right after the key and its zero byte, and is cut at the end of
            // the pool.
            const std::size_t at = std::min<std::size_t>(tag->keyText.size() + 1, kExpressionPoolBytes);
            tag->forText = std::string(pool + at, strnlen(pool + at, kExpressionPoolBytes - at));
        }
        tag->keyText = ALLTRIM(tag->keyText);
        tag->forText = ALLTRIM(tag->forText);
        prepareTag(*tag, table, false);
        tags_.push_back(std::move(tag));
    }
    // tags_ ends up in file order, not in the directory's name order. specs_ follows the same
    // order, and rebuild creates the file again from it.
    std::sort(tags_.begin(), tags_.end(), [](const auto& a, const auto& b) { return a->header < b->header; });
    for (const auto& t : tags_) specs_.push_back({t->name, t->keyText, t->forText, t->unique(), t->descending});
}

int CdxIndex::tagIndex(std::string_view name) const {
    // Names are compared without regard to case; -1 when no tag has the name.
    const std::string wanted = UPPER(name);
    for (std::size_t i = 0; i < tags_.size(); ++i)
        if (UPPER(tags_[i]->name) == wanted) return static_cast<int>(i);
    return -1;
}

CdxIndex::Page CdxIndex::readPage(std::uint32_t offset, const CdxTag& tag) const {
    // When the cache is full it is emptied as a whole; 8192 pages of 512 bytes are 4 MiB.
    constexpr std::size_t kCachedPages = 8192;  // 4 MiB
    const auto cached = cacheable_ ? cache_.find(offset) : cache_.end();
    const unsigned char* b = nullptr;
    unsigned char buffer[kPage];
    if (cached != cache_.end()) {
        b = reinterpret_cast<const unsigned char*>(cached->second.data());
    } else {
        struct stat st {};
        // The offset must be page aligned and the whole page must lie inside the file; otherwise
        // the index is damaged.
        if (offset % kPage != 0 || fstat(fd_, &st) != 0 || offset + kPage > static_cast<std::uint64_t>(st.st_size)) damaged();
        if (!readAll(fd_, buffer, sizeof buffer, offset)) damaged();
        b = buffer;
        if (cacheable_) {
            if (cache_.size() >= kCachedPages) cache_.clear();
            b = reinterpret_cast<const unsigned char*>(
                cache_.emplace(offset, std::string(reinterpret_cast<const char*>(buffer), kPage)).first->second.data());
        }
    }
    Page p;
    p.offset = offset;
    p.attr = get16(b);
    const int n = get16(b + 2);
    p.left = static_cast<std::int32_t>(get32(b + 4));
    p.right = static_cast<std::int32_t>(get32(b + 8));
    const auto keyLength = static_cast<std::size_t>(tag.keyLength);
    if (p.leaf()) {
        const std::uint32_t recnoMask = get32(b + 14);
        const unsigned dupMask = b[18], trailMask = b[19];
        // Masks and widths come from the page's own header and are checked before use, so a
        // damaged header cannot make the decoder shift past 64 bits or read beyond the page.
        const int recnoBits = b[20], dupBits = b[21], bytesPerEntry = b[23];
        // Record numbers have 32 bits at most, the counts (up to the key length) 16.
        if (bytesPerEntry < 1 || bytesPerEntry > 8 || recnoBits > 32 || dupBits > 16 || b[22] > 16 ||
            recnoBits + dupBits + b[22] > bytesPerEntry * 8 ||
            kLeafHead + n * bytesPerEntry > static_cast<int>(kPage))
            damaged();
        int dataEnd = static_cast<int>(kPage);
        std::string previous;
        for (int i = 0; i < n; ++i) {
            std::uint64_t e = 0;
            // An entry's bytes are read low byte first, matching encodeLeaf.
            for (int k = bytesPerEntry - 1; k >= 0; --k) e = (e << 8) | b[kLeafHead + i * bytesPerEntry + k];
            const auto recno = static_cast<std::uint32_t>(e & recnoMask);
            const auto dup = static_cast<std::size_t>((e >> recnoBits) & dupMask);
            const auto trail = static_cast<std::size_t>((e >> (recnoBits + dupBits)) & trailMask);
            // The first entry of a page can share no bytes, because there is no previous key yet.
            if (dup + trail > keyLength || dup > previous.size()) damaged();
            const auto stored = static_cast<int>(keyLength - dup - trail);
            dataEnd -= stored;
            if (dataEnd < kLeafHead + n * bytesPerEntry) damaged();
            std::string key;
            key.reserve(keyLength);
            key.append(previous, 0, dup);
            key.append(reinterpret_cast<const char*>(b) + dataEnd, static_cast<std::size_t>(stored));
            // Refilling the trailing bytes makes every decoded key exactly keyLength bytes long.
            key.append(trail, tag.pad);
            p.keys.push_back(std::move(key));
            p.recnos.push_back(recno);
            previous = p.keys.back();
        }
    } else {
        const std::size_t entry = keyLength + 8;
        // The entry count must fit the page, or the entries would be read past its end.
        if (kInteriorHead + static_cast<std::size_t>(n) * entry > kPage) damaged();
        for (int i = 0; i < n; ++i) {
            const unsigned char* e = b + kInteriorHead + static_cast<std::size_t>(i) * entry;
            p.keys.emplace_back(reinterpret_cast<const char*>(e), keyLength);
            p.recnos.push_back(get32be(e + keyLength));
            p.children.push_back(get32be(e + keyLength + 4));
        }
    }
    return p;
}

// The cursor takes over the leaf's keys. A position outside the leaf (an empty leaf, or one past
// its last entry) moves on to the neighbour: -1 moves left, anything else moves right.
bool CdxIndex::toCursor(const CdxTag& tag, Page&& leaf, int pos, CdxCursor& c) const {
    c.tag = &tag;
    c.page = leaf.offset;
    c.left = leaf.left;
    c.right = leaf.right;
    c.keys = std::move(leaf.keys);
    c.recnos = std::move(leaf.recnos);
    c.pos = pos;
    if (c.valid()) return true;
    return pos < 0 ? prev(c) : next(c);
}

// Follows the first child down to the leftmost leaf, failing when the tree is deeper than
// kMaxDepth.
bool CdxIndex::first(const CdxTag& tag, CdxCursor& c) const {
    Page p = readPage(tag.root, tag);
    for (int depth = 0; !p.leaf(); ++depth) {
        if (p.children.empty() || depth > kMaxDepth) damaged();
        p = readPage(p.children.front(), tag);
    }
    return toCursor(tag, std::move(p), 0, c);
}

// Follows the last child down to the rightmost leaf. An empty leaf gives -1 as its position, so
// toCursor steps left from it.
bool CdxIndex::last(const CdxTag& tag, CdxCursor& c) const {
    Page p = readPage(tag.root, tag);
    for (int depth = 0; !p.leaf(); ++depth) {
        if (p.children.empty() || depth > kMaxDepth) damaged();
        p = readPage(p.children.back(), tag);
    }
    const int lastPos = static_cast<int>(p.size()) - 1;
    return toCursor(tag, std::move(p), lastPos, c);
}

// Inside the leaf this only moves the position. Otherwise it follows right links and skips empty
// leaves.
bool CdxIndex::next(CdxCursor& c) const {
    if (c.pos + 1 < static_cast<int>(c.keys.size())) {
        ++c.pos;
        return true;
    }
    // The next leaf to the right; its keys must follow these, or the chain is damaged (and a walk
    // could go round for ever).
    const std::string lastKey = c.keys.empty() ? std::string() : c.keys.back();
    const std::uint32_t lastRecno = c.recnos.empty() ? 0 : c.recnos.back();
    for (int hops = 0; c.right != -1; ++hops) {
        // More than 2^20 hops is taken as a loop in the chain.
        if (hops > 1 << 20) damaged();
        Page p = readPage(static_cast<std::uint32_t>(c.right), *c.tag);
        if (!p.leaf()) damaged();
        c.page = p.offset;
        c.left = p.left;
        c.right = p.right;
        c.keys = std::move(p.keys);
        c.recnos = std::move(p.recnos);
        if (!c.keys.empty()) {
            // The check is skipped when the cursor stood on an empty leaf, since there is then no
            // entry to compare with.
            if (!lastKey.empty() && compareEntry(c.keys.front(), c.recnos.front(), lastKey, lastRecno) <= 0) damaged();
            c.pos = 0;
            return true;
        }
    }
    // Leaves the position one past the end, so the cursor is not valid.
    c.pos = static_cast<int>(c.keys.size());
    return false;
}

bool CdxIndex::prev(CdxCursor& c) const {
    // The position may be the leaf's size after next() failed; the bound accepts 1..size.
    if (c.pos > 0 && c.pos - 1 < static_cast<int>(c.keys.size())) {
        --c.pos;
        return true;
    }
    const std::string firstKey = c.keys.empty() ? std::string() : c.keys.front();
    const std::uint32_t firstRecno = c.recnos.empty() ? 0 : c.recnos.front();
    for (int hops = 0; c.left != -1; ++hops) {
        if (hops > 1 << 20) damaged();
        Page p = readPage(static_cast<std::uint32_t>(c.left), *c.tag);
        if (!p.leaf()) damaged();
        c.page = p.offset;
        c.left = p.left;
        c.right = p.right;
        c.keys = std::move(p.keys);
        c.recnos = std::move(p.recnos);
        if (!c.keys.empty()) {
            if (!firstKey.empty() && compareEntry(c.keys.back(), c.recnos.back(), firstKey, firstRecno) >= 0) damaged();
            c.pos = static_cast<int>(c.keys.size()) - 1;
            return true;
        }
    }
    // Leaves the position before the start, so the cursor is not valid.
    c.pos = -1;
    return false;
}

// The cursor lands on the first key not lower than the prefix, which need not match it. Example:
// with keys "ANA" and "BOB", seeking "AZ" returns true on "BOB". False only when every key is
// lower.
bool CdxIndex::seek(const CdxTag& tag, std::string_view prefix, CdxCursor& c) const {
    Page p = readPage(tag.root, tag);
    for (int depth = 0; !p.leaf(); ++depth) {
        if (depth > kMaxDepth) damaged();
        std::size_t i = 0;
        while (i < p.size() && comparePrefix(p.keys[i], prefix) < 0) ++i;
        if (i == p.size()) {
            c = CdxCursor{};
            return false;
        }
        p = readPage(p.children[i], tag);
    }
    std::size_t i = 0;
    while (i < p.size() && comparePrefix(p.keys[i], prefix) < 0) ++i;
    if (!toCursor(tag, std::move(p), static_cast<int>(i), c)) return false;
    // A leaf may end before the prefix, for instance when a separator matched only part of it; the
    // walk then goes on into the leaves to the right.
    while (comparePrefix(c.key(), prefix) < 0)
        if (!next(c)) return false;
    return true;
}

// Ends on the last key that matches the prefix or is lower than it. Example: with "ANA", "ANT" and
// "BOB", seeking "AN" stops on "BOB" and steps back to "ANT". False when no key is that low.
bool CdxIndex::seekLast(const CdxTag& tag, std::string_view prefix, CdxCursor& c) const {
    // The first entry greater than the prefix, then one back; none greater: the very last.
    Page p = readPage(tag.root, tag);
    for (int depth = 0; !p.leaf(); ++depth) {
        if (depth > kMaxDepth) damaged();
        std::size_t i = 0;
        while (i < p.size() && comparePrefix(p.keys[i], prefix) <= 0) ++i;
        // No separator is greater than the prefix, so every key is at most the prefix and the
        // answer is the very last entry.
        if (i == p.size()) return last(tag, c) && comparePrefix(c.key(), prefix) <= 0;
        p = readPage(p.children[i], tag);
    }
    std::size_t i = 0;
    while (i < p.size() && comparePrefix(p.keys[i], prefix) <= 0) ++i;
    if (!toCursor(tag, std::move(p), static_cast<int>(i), c)) return last(tag, c) && comparePrefix(c.key(), prefix) <= 0;
    while (comparePrefix(c.key(), prefix) <= 0)
        if (!next(c)) return last(tag, c) && comparePrefix(c.key(), prefix) <= 0;
    return prev(c);
}

void CdxIndex::setUnusable(std::size_t tag, const std::string& why) { tags_[tag]->error = why; }

// At each level this takes the first child whose separator is not lower than (key, recno), or the
// last child when none is. An entry above every key therefore goes to the rightmost leaf. `path`
// collects the pages passed on the way down.
CdxIndex::Page CdxIndex::descend(const CdxTag& tag, const std::string& key, std::uint32_t recno,
                                 std::vector<Step>* path) const {
    Page p = readPage(tag.root, tag);
    for (int depth = 0; !p.leaf(); ++depth) {
        if (depth > kMaxDepth || p.children.empty()) damaged();
        std::size_t i = 0;
        while (i + 1 < p.size() && compareEntry(p.keys[i], p.recnos[i], key, recno) < 0) ++i;
        const std::uint32_t child = p.children[i];
        if (path) path->push_back({p, i});
        p = readPage(child, tag);
    }
    return p;
}

// Ends on the first entry not lower than (key, recno), following right links when the leaf holds
// none.
bool CdxIndex::locate(const CdxTag& tag, const std::string& key, std::uint32_t recno, CdxCursor& c) const {
    Page leaf = descend(tag, key, recno, nullptr);
    std::size_t i = 0;
    while (i < leaf.size() && compareEntry(leaf.keys[i], leaf.recnos[i], key, recno) < 0) ++i;
    if (!toCursor(tag, std::move(leaf), static_cast<int>(i), c)) return false;
    while (compareEntry(c.key(), c.recno(), key, recno) < 0)
        if (!next(c)) return false;
    return true;
}

bool CdxIndex::contains(const CdxTag& tag, const std::string& key, std::optional<std::uint32_t> recno) const {
    CdxCursor c;
    // Record numbers start at 1, so (key, 0) sorts before every entry of that key, and the search
    // stops on its first entry.
    if (recno) return locate(tag, key, *recno, c) && c.key() == key && c.recno() == *recno;
    return locate(tag, key, 0, c) && c.key() == key;
}

// ---------------------------------------------------------------------------------------------
// Keys

std::optional<std::string> CdxIndex::recordKey(const CdxTag& tag, const DbfFile& table, const std::string& record,
                                               bool applyFor) const {
    // A tag whose expressions could not be parsed has no key to compute.
    if (!tag.error.empty()) throw RuntimeError(tag.error, tag.name, fileArgument(path_));
    if (tag.condition && applyFor) {
        const ExprResult f = tag.condition->eval(table, record);
        // A FOR condition that is false, or not logical, leaves the record out of the tag.
        if (f.value.type() != 'L' || !f.value.logical()) return std::nullopt;
    }
    const ExprResult r = tag.key->eval(table, record);
    const auto length = static_cast<std::size_t>(tag.keyLength - (tag.nullable ? 1 : 0));
    // A NULL key is all zero bytes, so it sorts before every non-NULL key, which starts with 0x80.
    if (r.null && tag.nullable) return std::string(static_cast<std::size_t>(tag.keyLength), '\0');
    // A NULL in a tag that has no room for it (the value of a NULL field inside a longer
    // expression) is keyed as the blank value: the empty text, 0 or the empty date.
    std::string body;
    switch (tag.kind) {
    case KeyKind::Character:
        // A logical key is stored as "T" or "F", padded to the body length.
        body = padRight(r.value.type() == 'L' ? std::string(r.value.logical() ? "T" : "F") : r.value.text(), length);
        break;
    case KeyKind::Double: body = encodeDouble(r.value.number().value()); break;
    case KeyKind::Date: body = encodeDouble(static_cast<double>(julianDay(r.value.date()))); break;
    case KeyKind::Integer: {
        const double v = r.value.number().value();
        // NaN gives 0. Other values are clamped to the int32 range and truncated toward zero.
        body = encodeInteger(std::isnan(v) ? 0 : static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)));
        break;
    }
    }
    return tag.nullable ? "\x80" + body : body;
}

std::string CdxIndex::seekKey(const CdxTag& tag, const Value& value) const {
    const auto mismatch = [&]() -> std::string {
        throw RuntimeError(fromUtf8("Error de tipo: el valor buscado no corresponde a la clave"), tag.name,
                           {ErrorArgument{value.type(), valueText(value)}});
    };
    std::string body;
    switch (tag.kind) {
    case KeyKind::Character:
        if (value.type() != 'C') mismatch();
        // The text is converted to the file's code page and cut to the body length, but it is not
        // padded, so a shorter text works as a prefix.
        body = fromProgramText(codePage_, value.text()).substr(0, static_cast<std::size_t>(tag.keyLength - (tag.nullable ? 1 : 0)));
        break;
    case KeyKind::Double:
        if (value.type() != 'N') mismatch();
        body = encodeDouble(value.number().value());
        break;
    case KeyKind::Date:
        if (value.type() != 'D') mismatch();
        body = encodeDouble(static_cast<double>(julianDay(value.date())));
        break;
    case KeyKind::Integer: {
        if (value.type() != 'N') mismatch();
        // The first whole number not lower than the value.
        const double v = std::clamp(std::ceil(value.number().value()), -2147483648.0, 2147483647.0);
        body = encodeInteger(std::isnan(v) ? 0 : static_cast<std::int32_t>(v));
        break;
    }
    }
    return tag.nullable ? "\x80" + body : body;
}

Value CdxIndex::keyValue(const CdxTag& tag, const std::string& key) const {
    std::string_view body(key);
    if (tag.nullable) {
        // A zero first byte marks a NULL key, which gives the empty Value.
        if (body.empty() || body[0] == '\0') return Value();
        body.remove_prefix(1);
    }
    switch (tag.kind) {
    case KeyKind::Character: return toProgramText(codePage_, body);
    case KeyKind::Double: return Number::computed(decodeDouble(body));
    case KeyKind::Date: {
        // A day number outside the calendar (the empty date's 0, or a damaged key) is no date.
        const double jd = decodeDouble(body);
        // The negated test also turns a NaN into no date.
        if (!(jd >= kJulianDayOfDay0 && jd <= kJulianDayOfLastDay)) return Date();
        return Date::fromYmd(1, 1, 1).addDays(static_cast<long>(jd) - kJulianDayOfDay0);
    }
    case KeyKind::Integer:
        // Flipping the sign bit again undoes encodeInteger.
        return Number::whole(static_cast<std::int32_t>(get32be(reinterpret_cast<const unsigned char*>(body.data())) ^ 0x80000000u));
    }
    return Value();
}

// ---------------------------------------------------------------------------------------------
// Changing the trees

void CdxIndex::writePage(const Page& page, const CdxTag& tag) {
    // writePage expects the page to fit. Callers that may have overflowed a page go through
    // storeNode, which splits it first.
    const std::string bytes = page.leaf() ? encodeLeaf(page.keys, page.recnos, tag.keyLength, tag.pad, page.attr, page.left, page.right)
                                          : encodeInterior(page.keys, page.recnos, page.children, tag.keyLength, page.attr,
                                                           page.left, page.right);
    if (bytes.empty()) damaged();
    // The cached copy is dropped before writing, so a failed write leaves no stale page in the
    // cache; the new bytes are cached only after the write succeeds.
    cache_.erase(page.offset);
    if (!writeAll(fd_, bytes.data(), bytes.size(), page.offset))
        throw RuntimeError(fromUtf8("Error de escritura en el índice"), {}, fileArgument(path_));
    if (cacheable_) cache_[page.offset] = bytes;
}

std::uint32_t CdxIndex::newPage() {
    struct stat st {};
    if (fstat(fd_, &st) != 0) damaged();
    // The size is rounded up to a whole page and the file grows by one zero-filled page. Example:
    // a size of 3000 gives an offset of 3072 and a file of 3584 bytes.
    const auto size = static_cast<std::uint32_t>((static_cast<std::uint64_t>(st.st_size) + kPage - 1) / kPage * kPage);
    if (ftruncate(fd_, size + kPage) != 0)
        throw RuntimeError(fromUtf8("Error de escritura en el índice"), {}, fileArgument(path_));
    return size;
}

void CdxIndex::setRoot(CdxTag& tag, std::uint32_t root) {
    // A tag's root offset is the first four bytes of its header.
    char b[4];
    put32(b, root);
    if (!writeAll(fd_, b, sizeof b, tag.header))
        throw RuntimeError(fromUtf8("Error de escritura en el índice"), {}, fileArgument(path_));
    tag.root = root;
}

// After a node's last entry changed, the entries above it that name its last key follow.
void CdxIndex::fixSeparators(const CdxTag& tag, std::vector<Step>& path, const Page& node) {
    if (node.keys.empty()) return;
    const std::string& key = node.keys.back();
    const std::uint32_t recno = node.recnos.back();
    for (std::size_t k = path.size(); k-- > 0;) {
        Step& s = path[k];
        if (s.page.keys[s.index] == key && s.page.recnos[s.index] == recno) return;
        s.page.keys[s.index] = key;
        s.page.recnos[s.index] = recno;
        writePage(s.page, tag);
        if (s.index + 1 != s.page.size()) return;
    }
}

// Writes a changed node; one that no longer fits is split in two, and the parent gets an entry
// for the new right half (a new root when the node was the root).
void CdxIndex::storeNode(CdxTag& tag, std::vector<Step>& path, Page& node) {
    const std::string bytes = node.leaf() ? encodeLeaf(node.keys, node.recnos, tag.keyLength, tag.pad, node.attr, node.left, node.right)
                                          : encodeInterior(node.keys, node.recnos, node.children, tag.keyLength, node.attr,
                                                           node.left, node.right);
    if (!bytes.empty()) {
        writePage(node, tag);
        fixSeparators(tag, path, node);
        return;
    }
    // At the right end of the tree keys usually arrive in order: keep the left page full.
    const std::size_t n = node.size();
    // A rightmost node keeps all entries but the last, so keys added in ascending order leave full
    // pages behind. Example: 50 entries that overflow leave 49 on the left and 1 on the right.
    std::size_t cut = node.right == -1 ? n - 1 : n / 2;
    Page right;
    const auto split = [&](std::size_t at) {
        right = Page{};
        right.attr = static_cast<std::uint16_t>(node.attr & ~kRoot);
        right.keys.assign(node.keys.begin() + static_cast<long>(at), node.keys.end());
        right.recnos.assign(node.recnos.begin() + static_cast<long>(at), node.recnos.end());
        if (!node.leaf()) right.children.assign(node.children.begin() + static_cast<long>(at), node.children.end());
    };
    const auto fits = [&](const Page& p, std::size_t count) {
        std::vector<std::string> k(p.keys.begin(), p.keys.begin() + static_cast<long>(count));
        std::vector<std::uint32_t> r(p.recnos.begin(), p.recnos.begin() + static_cast<long>(count));
        if (p.leaf()) return !encodeLeaf(k, r, tag.keyLength, tag.pad, p.attr, 0, 0).empty();
        std::vector<std::uint32_t> ch(p.children.begin(), p.children.begin() + static_cast<long>(count));
        return !encodeInterior(k, r, ch, tag.keyLength, p.attr, 0, 0).empty();
    };
    // When the first n - 1 entries still do not fit, the node is cut in half.
    if (!fits(node, cut)) cut = n / 2;
    split(cut);
    node.keys.resize(cut);
    node.recnos.resize(cut);
    if (!node.leaf()) node.children.resize(cut);
    // The new right half never carries the root bit, and the node loses it here, because a new
    // root is made above both.
    const bool wasRoot = (node.attr & kRoot) != 0;
    node.attr = static_cast<std::uint16_t>(node.attr & ~kRoot);
    right.offset = newPage();
    right.left = static_cast<std::int32_t>(node.offset);
    right.right = node.right;
    node.right = static_cast<std::int32_t>(right.offset);
    // The old right neighbour must point back to the new half, so that prev() walks the chain in
    // order.
    if (right.right != -1) {
        Page after = readPage(static_cast<std::uint32_t>(right.right), tag);
        after.left = static_cast<std::int32_t>(right.offset);
        writePage(after, tag);
    }
    writePage(node, tag);
    writePage(right, tag);
    // The new root holds two entries, each naming the last key of one half.
    if (wasRoot || path.empty()) {
        Page root;
        root.attr = kRoot;
        root.offset = newPage();
        root.keys = {node.keys.back(), right.keys.back()};
        root.recnos = {node.recnos.back(), right.recnos.back()};
        root.children = {node.offset, right.offset};
        writePage(root, tag);
        setRoot(tag, root.offset);
        return;
    }
    Step parent = std::move(path.back());
    path.pop_back();
    const std::size_t i = parent.index;
    // The parent's entry for this node now names the left half's last key; the right half gets a
    // new entry right after it. Storing the parent may split it in turn, up to a new root.
    parent.page.keys[i] = node.keys.back();
    parent.page.recnos[i] = node.recnos.back();
    parent.page.keys.insert(parent.page.keys.begin() + static_cast<long>(i) + 1, right.keys.back());
    parent.page.recnos.insert(parent.page.recnos.begin() + static_cast<long>(i) + 1, right.recnos.back());
    parent.page.children.insert(parent.page.children.begin() + static_cast<long>(i) + 1, right.offset);
    storeNode(tag, path, parent.page);
}

// Only an entry equal in both key and record number is refused, without a message; equal keys with
// other record numbers are added.
void CdxIndex::insert(CdxTag& tag, const std::string& key, std::uint32_t recno) {
    if (readOnly_) throw RuntimeError(fromUtf8("El índice es de solo lectura"), {}, fileArgument(path_));
    std::vector<Step> path;
    Page leaf = descend(tag, key, recno, &path);
    std::size_t i = 0;
    while (i < leaf.size() && compareEntry(leaf.keys[i], leaf.recnos[i], key, recno) < 0) ++i;
    if (i < leaf.size() && leaf.keys[i] == key && leaf.recnos[i] == recno) return;
    leaf.keys.insert(leaf.keys.begin() + static_cast<long>(i), key);
    leaf.recnos.insert(leaf.recnos.begin() + static_cast<long>(i), recno);
    storeNode(tag, path, leaf);
}

// Takes an emptied node out of the tree: its neighbours are linked to each other and its entry
// leaves the parent (the parent too goes when it empties; an empty root becomes an empty leaf).
void CdxIndex::removeNode(CdxTag& tag, std::vector<Step>& path, Page& node) {
    // The neighbours on the same level are linked to each other, skipping the removed node.
    if (node.left != -1) {
        Page p = readPage(static_cast<std::uint32_t>(node.left), tag);
        p.right = node.right;
        writePage(p, tag);
    }
    if (node.right != -1) {
        Page p = readPage(static_cast<std::uint32_t>(node.right), tag);
        p.left = node.left;
        writePage(p, tag);
    }
    Step parent = std::move(path.back());
    path.pop_back();
    // When the removed entry was the parent's last, the parent's last key changes, so the
    // separators above it must follow.
    const bool wasLast = parent.index + 1 == parent.page.size();
    parent.page.erase(parent.index);
    if (parent.page.size() == 0) {
        // A root that loses its last child becomes an empty root leaf, so the tree stays walkable.
        if (path.empty()) {
            parent.page.attr = kRoot | kLeaf;
            parent.page.children.clear();
            writePage(parent.page, tag);
        } else {
            removeNode(tag, path, parent.page);
        }
        return;
    }
    writePage(parent.page, tag);
    if (wasLast) fixSeparators(tag, path, parent.page);
}

// Returns false when the entry is absent. A root leaf is allowed to become empty; any other
// emptied leaf is taken out of the tree.
bool CdxIndex::remove(CdxTag& tag, const std::string& key, std::uint32_t recno) {
    if (readOnly_) throw RuntimeError(fromUtf8("El índice es de solo lectura"), {}, fileArgument(path_));
    std::vector<Step> path;
    Page leaf = descend(tag, key, recno, &path);
    std::size_t i = 0;
    while (i < leaf.size() && compareEntry(leaf.keys[i], leaf.recnos[i], key, recno) < 0) ++i;
    if (i == leaf.size() || leaf.keys[i] != key || leaf.recnos[i] != recno) return false;
    const bool wasLast = i + 1 == leaf.size();
    leaf.erase(i);
    if (leaf.size() == 0 && !path.empty()) {
        removeNode(tag, path, leaf);
        return true;
    }
    writePage(leaf, tag);
    if (wasLast) fixSeparators(tag, path, leaf);
    return true;
}

void CdxIndex::sync() {
    // Only an index opened for writing is flushed to disk.
    if (fd_ >= 0 && !readOnly_) fdatasync(fd_);
}

// ---------------------------------------------------------------------------------------------
// Writing a whole file

namespace {

// Pages of one tag laid out from `start` on: leaves packed full, then each interior level.
struct TagPages {
    std::vector<std::string> bytes;  // in file order
    std::uint32_t root = 0;
};

// The entries must already be sorted. Each leaf is filled until the next entry no longer encodes.
// Each level above groups up to perInterior children, using each child's last key, until one page
// is left, and that page is the root.
TagPages layoutTag(const CdxTag& tag, const std::vector<std::pair<std::string, std::uint32_t>>& entries, std::uint32_t start) {
    struct Node {
        std::vector<std::string> keys;
        std::vector<std::uint32_t> recnos;
        std::vector<std::uint32_t> children;
    };
    // With no entries the single empty leaf is both the only level and the root.
    std::vector<Node> leaves(1);
    for (const auto& [key, recno] : entries) {
        Node& n = leaves.back();
        n.keys.push_back(key);
        n.recnos.push_back(recno);
        if (encodeLeaf(n.keys, n.recnos, tag.keyLength, tag.pad, 0, 0, 0).empty()) {
            n.keys.pop_back();
            n.recnos.pop_back();
            leaves.push_back(Node{{key}, {recno}, {}});
        }
    }
    std::vector<std::vector<Node>> levels{leaves};
    // Example: with a key length of 10, 27 children fit an interior page, so 100 leaves give 4
    // interior pages and then one root.
    const std::size_t perInterior = (kPage - kInteriorHead) / static_cast<std::size_t>(tag.keyLength + 8);
    while (levels.back().size() > 1) {
        std::vector<Node> up;
        const std::vector<Node>& below = levels.back();
        for (std::size_t i = 0; i < below.size(); ++i) {
            if (i % perInterior == 0) up.emplace_back();
            up.back().keys.push_back(below[i].keys.back());
            up.back().recnos.push_back(below[i].recnos.back());
            // For now this is the child's index on the level below; it becomes a file offset once
            // the levels are laid out.
            up.back().children.push_back(static_cast<std::uint32_t>(i));  // fixed below
        }
        levels.push_back(std::move(up));
    }
    // Offsets: level by level from the leaves up.
    std::vector<std::uint32_t> firstOffset;
    std::uint32_t at = start;
    for (const auto& level : levels) {
        firstOffset.push_back(at);
        // The leaves come first from `start`, then each level above them, so the root is the last
        // page written.
        at += static_cast<std::uint32_t>(level.size()) * kPage;
    }
    TagPages out;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const bool top = l + 1 == levels.size();
        for (std::size_t i = 0; i < levels[l].size(); ++i) {
            const Node& n = levels[l][i];
            // Sibling links join only pages of the same level.
            const auto left = i == 0 ? -1 : static_cast<std::int32_t>(firstOffset[l] + (i - 1) * kPage);
            const auto right = i + 1 == levels[l].size() ? -1 : static_cast<std::int32_t>(firstOffset[l] + (i + 1) * kPage);
            const std::uint16_t attr = static_cast<std::uint16_t>((l == 0 ? kLeaf : 0) | (top ? kRoot : 0));
            if (l == 0) {
                out.bytes.push_back(encodeLeaf(n.keys, n.recnos, tag.keyLength, tag.pad, attr, left, right));
            } else {
                std::vector<std::uint32_t> children;
                for (std::uint32_t c : n.children) children.push_back(firstOffset[l - 1] + c * kPage);
                out.bytes.push_back(encodeInterior(n.keys, n.recnos, children, tag.keyLength, attr, left, right));
            }
        }
    }
    out.root = firstOffset.back();
    return out;
}

bool validTagName(const std::string& name) {
    // A name has 1 to 10 characters, starts with a letter and contains only letters, digits and
    // underscores.
    if (name.empty() || name.size() > kTagNameLength || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

void CdxIndex::create(const std::string& path, const DbfFile& table, const std::vector<CdxTagSpec>& specs) {
    std::vector<std::unique_ptr<CdxTag>> tags;
    for (const CdxTagSpec& s : specs) {
        auto tag = std::make_unique<CdxTag>();
        tag->name = UPPER(s.name);
        tag->keyText = s.key;
        tag->forText = s.forCondition;
        // The name is checked after being uppercased, so two names that differ only in case are
        // duplicates.
        if (!validTagName(tag->name) ||
            std::any_of(tags.begin(), tags.end(), [&](const auto& t) { return t->name == tag->name; }))
            throw RuntimeError(fromUtf8("Nombre de etiqueta no válido"), s.name, fileArgument(path));
        // Both expressions, each with its zero byte, go into the tag header's pool.
        if (tag->keyText.size() + 1 + tag->forText.size() + 1 > kExpressionPoolBytes)
            throw RuntimeError(fromUtf8("Expresión de índice demasiado larga: la clave y la condición FOR "
                                        "ocupan más de " + std::to_string(kExpressionPoolBytes - 2) + " caracteres"),
                               s.name, fileArgument(path));
        prepareTag(*tag, table, true);
        if (s.unique) tag->options |= kOptionUnique;
        tag->descending = s.descending;
        tags.push_back(std::move(tag));
    }
    // Up to 40 tags are accepted.
    if (tags.empty() || tags.size() > 40) throw RuntimeError(fromUtf8("Número de etiquetas no válido"), {}, fileArgument(path));

    // Every record's key, deleted ones too (a FOR condition decides).
    std::vector<std::vector<std::pair<std::string, std::uint32_t>>> entries(tags.size());
    std::string record;
    // This bare index is used only for recordKey, and its path only for error messages.
    CdxIndex keys;  // only for recordKey
    keys.path_ = path;
    for (std::uint32_t r = 1; r <= table.recordCount(); ++r) {
        // Record numbers run from 1; a failed read stops the scan.
        if (!table.readRecord(r, record)) break;
        for (std::size_t t = 0; t < tags.size(); ++t)
            if (auto k = keys.recordKey(*tags[t], table, record)) entries[t].emplace_back(std::move(*k), r);
    }

    CdxTag directory;
    directory.keyLength = kTagNameLength;
    directory.pad = ' ';
    std::vector<std::pair<std::string, std::uint32_t>> names;
    // File layout: the directory's header at 0, its single leaf at 1024, then each tag's header
    // followed by that tag's pages.
    std::string file(kHeaderBytes + kPage, '\0');  // the directory's header and its one leaf
    std::vector<std::string> tagBytes;
    std::uint32_t at = kHeaderBytes + kPage;
    for (std::size_t t = 0; t < tags.size(); ++t) {
        auto& e = entries[t];
        std::sort(e.begin(), e.end(), [](const auto& a, const auto& b) { return compareEntry(a.first, a.second, b.first, b.second) < 0; });
        // std::unique keeps the first entry of each run, and the entries are sorted by record
        // number within a key, so the lowest record number stays.
        if (tags[t]->unique())  // the first record of each key
            e.erase(std::unique(e.begin(), e.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), e.end());
        const std::uint32_t header = at;
        const TagPages pages = layoutTag(*tags[t], e, header + kHeaderBytes);
        std::string bytes = tagHeader(pages.root, tags[t]->keyLength, tags[t]->options, 1, tags[t]->keyText,
                                      tags[t]->forText, tags[t]->descending);
        for (const std::string& p : pages.bytes) bytes += p;
        at += static_cast<std::uint32_t>(bytes.size());
        tagBytes.push_back(std::move(bytes));
        names.emplace_back(padRight(tags[t]->name, kTagNameLength), header);
    }
    // The directory leaf must hold the names in key order; each name carries the offset of its
    // tag's header.
    std::sort(names.begin(), names.end());
    std::vector<std::string> nameKeys;
    std::vector<std::uint32_t> nameOffsets;
    for (const auto& [n, o] : names) {
        nameKeys.push_back(n);
        nameOffsets.push_back(o);
    }
    const std::string dirLeaf = encodeLeaf(nameKeys, nameOffsets, kTagNameLength, ' ', kRoot | kLeaf, -1, -1);
    // All the tag names must fit one directory leaf.
    if (dirLeaf.empty()) throw RuntimeError(fromUtf8("Número de etiquetas no válido"), {}, fileArgument(path));
    // The directory's header points to its leaf at 1024, with 10-byte names and no expressions.
    file.replace(0, kHeaderBytes, tagHeader(kHeaderBytes, kTagNameLength, 0xE0, 0, "", "", false));
    file.replace(kHeaderBytes, kPage, dirLeaf);
    for (const std::string& b : tagBytes) file += b;

    // Written under a name of its own, then renamed over any earlier index in one step.
    NewFile out(path, "index");
    out.write(file.data(), file.size());
    out.publish(ExistingFile::Replace);
}

void CdxIndex::rebuild(const DbfFile& table) {
    // An index whose tags cannot compute keys cannot be rebuilt.
    if (readOnly_) throw RuntimeError(fromUtf8("El índice es de solo lectura"), {}, fileArgument(path_));
    for (const auto& t : tags_)
        if (!t->error.empty()) throw RuntimeError(t->error, t->name, fileArgument(path_));
    create(path_, table, specs_);
    // The new file has replaced the old one under the same name; the current descriptor still
    // refers to the old file, so the new one is opened by its path.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw RuntimeError(fromUtf8("No se puede abrir el fichero"), "index", fileArgument(path_));
    flock(fd, (table.mode() == OpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    ::close(fd_);
    fd_ = fd;
    load(table);
}

}  // namespace zentrav
