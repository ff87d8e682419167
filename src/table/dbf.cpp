// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/dbf.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"
#include "table/fileio.h"
#include "core/text.h"

namespace zentrav {

namespace {

// The fixed header ahead of the field descriptors. readStructure needs a file of at least this
// size plus one byte, and AppendTurn locks exactly this many bytes from the start of the file.
constexpr int kHeaderSize = 32;
// Each field takes one descriptor of this size, so create's header length is 32 + 32 × fields + 2.
constexpr int kDescriptorSize = 32;
// The descriptor list ends at the first descriptor slot whose first byte is this mark.
constexpr char kTerminator = 0x0D;
// Written after the last record, and used by memoText to end a dBase III memo text.
constexpr char kEndOfFile = 0x1A;
// Stored field names are at most this long. fieldIndex uses the same limit to match a longer name
// that has been cut to ten characters.
constexpr int kMaxNameLength = 10;
// The header keeps the record length in its two bytes at offsets 10-11, so the sum of the field
// lengths plus one must not pass this.
constexpr int kMaxRecordLength = 65535;
// memoText reads at most this many bytes (16 × 2^20 = 16,777,216) of any memo, whatever length the
// memo file states.
constexpr std::uint32_t kMaxMemoBytes = 16u << 20;  // a longer memo is taken as damage





// Accepts 1 to 10 characters that begin with a letter and go on with letters, digits or "_".
// "NOMBRE_1" passes, while "2CAMPO" and "A-B" fail. create passes the name already in upper case.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Decimal text of v with exactly `decimals` decimals, rounded half away from zero as STR rounds,
// or empty when it takes more than `width` characters.
std::string decimalText(double v, int width, int decimals) {
    // The sign is added only when the rounded digits are not all zero, so a negative value that
    // rounds to zero carries no minus. Example: 3.14159 with width 6 and 2 decimals gives "3.14",
    // padded on the left to "  3.14".
    const RoundedDigits d = roundDigits(v, decimals);
    std::string text = (std::signbit(v) && !d.isZero ? "-" : "") + d.whole;
    if (decimals > 0) text += "." + d.fraction;
    if (static_cast<int>(text.size()) > width) return {};
    return padLeft(text, static_cast<std::size_t>(width));
}

// The year is kept in one byte as year − 1900. readStructure adds 1900 back to values of 80 and
// above, and 2000 to smaller ones.
void putHeaderDate(char* p, const Date& d) {
    p[0] = static_cast<char>(d.year() - 1900);
    p[1] = static_cast<char>(d.month());
    p[2] = static_cast<char>(d.day());
}

// Header byte 0 must be one of these values; readStructure rejects a table with any other.
bool isKnownVersion(std::uint8_t v) {
    switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x30: case 0x31: case 0x32:
    case 0x43: case 0x63: case 0x83: case 0x8B: case 0x8E: case 0xCB: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

// For these versions, descriptor byte 18 holds the field flags and byte 17 of a C field stays its
// decimals. Other versions read byte 17 as the high byte of the length.
bool isFoxVersion(std::uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB; }

}  // namespace

// True when any write bit (owner, group or other) is set, whoever runs the program. False when
// stat fails, for example on a missing file.
bool isWritable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

// The exact path wins if it exists. Otherwise the folder is scanned for a case-insensitive match,
// and with several matches the lowest in byte order is taken: "a.FPT" comes before "a.fpt".
std::optional<std::string> findFileAnyCase(const std::string& path) {
    if (access(path.c_str(), F_OK) == 0) return path;
    const std::size_t slash = path.rfind('/');
    // The folder keeps its trailing slash so it can be put straight in front of the matched name.
    // A bare name is looked for in ".", and the result then comes back without a folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> matches;
    while (const dirent* e = readdir(dir))
        if (strcasecmp(e->d_name, name.c_str()) == 0) matches.emplace_back(e->d_name);
    closedir(dir);
    if (matches.empty()) return std::nullopt;
    std::sort(matches.begin(), matches.end());
    return (slash == std::string::npos ? std::string() : folder) + matches.front();
}

// ---------------------------------------------------------------------------------------------
// Creating a table

bool DbfFile::create(const std::string& path, const std::vector<FieldSpec>& fields, ExistingFile existing) {
    // bad throws, so every check that calls it ends create before anything is written.
    const auto bad = [&](const std::string& what) {
        throw RuntimeError(fromUtf8("Estructura de tabla no válida: ") + what, "createTable", fileArgument(path));
    };
    if (fields.empty() || fields.size() > 255) bad("número de campos");
    // Starts at 1 because the first field sits at offset 1 of each record (readStructure gives it
    // the same offset). Each field then adds its length.
    int recordLength = 1;
    std::vector<std::string> names;
    for (const FieldSpec& f : fields) {
        // Names are compared in upper case, so "nombre" and "NOMBRE" count as repeated, and the
        // descriptor stores the upper-case form.
        const std::string name = UPPER(f.name);
        if (!validName(name)) bad("nombre de campo '" + f.name + "'");
        if (std::find(names.begin(), names.end(), name) != names.end()) bad("campo repetido '" + f.name + "'");
        names.push_back(name);
        bool ok = false;
        switch (f.type) {
        case 'C': ok = f.length >= 1 && f.length <= 254 && f.decimals == 0; break;
        // The decimals must leave room for the point and one digit. N(5,3) passes, N(5,4) is
        // refused, and N(1,0) passes.
        case 'N': ok = f.length >= 1 && f.length <= 20 && f.decimals >= 0 && (f.decimals == 0 || f.decimals <= f.length - 2); break;
        case 'D': ok = f.length == 8 && f.decimals == 0; break;
        case 'L': ok = f.length == 1 && f.decimals == 0; break;
        default: break;
        }
        if (!ok) bad("campo '" + f.name + "' de tipo " + std::string(1, f.type) + ", longitud " +
                     std::to_string(f.length) + ", decimales " + std::to_string(f.decimals));
        recordLength += f.length;
    }
    if (recordLength > kMaxRecordLength) bad("longitud de registro");

    // For three fields this is 32 + 96 + 2 = 130. The two extra bytes take the terminator and a
    // zero byte.
    const int headerLength = kHeaderSize + kDescriptorSize * static_cast<int>(fields.size()) + 2;
    // One byte more than the header holds the end-of-file mark where the first record would start.
    // Zero filling leaves the record count (bytes 4-7) at 0 and the unused descriptor bytes empty.
    std::string bytes(static_cast<std::size_t>(headerLength) + 1, '\0');
    // This version is one isKnownVersion accepts and isFoxVersion does not, so readers take byte
    // 17 of a C field as a length high byte. create writes 0 there for C fields, because it
    // requires no decimals.
    bytes[0] = 0x03;
    putHeaderDate(&bytes[1], Date::today());
    bytes[29] = static_cast<char>(kLanguageByteWindows1252);
    put16(&bytes[8], static_cast<unsigned>(headerLength));
    put16(&bytes[10], static_cast<unsigned>(recordLength));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        char* d = &bytes[kHeaderSize + kDescriptorSize * i];
        // The name takes at most ten bytes; the rest of its eleven stays zero, so readStructure's
        // strnlen finds where it ends.
        std::memcpy(d, names[i].data(), names[i].size());
        d[11] = fields[i].type;
        d[16] = static_cast<char>(fields[i].length);
        d[17] = static_cast<char>(fields[i].decimals);
    }
    bytes[static_cast<std::size_t>(headerLength) - 2] = kTerminator;
    bytes[static_cast<std::size_t>(headerLength) - 1] = 0;
    bytes[static_cast<std::size_t>(headerLength)] = kEndOfFile;

    // Written under a name of its own and given the table's name only when whole and on the device.
    // Two processes that create the same table at once never replace each other's: the one that
    // comes second keeps and uses the first one's file (and then finds it in use).
    NewFile file(path, "createTable");
    file.write(bytes.data(), bytes.size());
    // With Keep, no lock test is made here; publish alone settles what happens with a file already
    // under the name.
    if (existing == ExistingFile::Keep) return file.publish(ExistingFile::Keep);
    // A table replaced on purpose is still never taken from under another process that holds it.
    const int held = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (held >= 0 && flock(held, LOCK_EX | LOCK_NB) != 0) {
        ::close(held);
        throw RuntimeError(fromUtf8("El fichero está en uso por otro programa"), "createTable", fileArgument(path));
    }
    const bool published = file.publish(ExistingFile::Replace);
    if (held >= 0) ::close(held);
    return published;
}

// ---------------------------------------------------------------------------------------------
// Opening

DbfFile::~DbfFile() {
    // The data is forced to the device on close only when the object is durable and something was
    // written through it.
    if (fd_ >= 0) {
        if (durable_ && written_) fdatasync(fd_);
        ::close(fd_);  // also releases the lock
    }
    if (memoFd_ >= 0) ::close(memoFd_);
}

// Never returns: every failure becomes a RuntimeError that names the table's file.
void DbfFile::fail(const std::string& description) const {
    throw RuntimeError(fromUtf8(description), {}, fileArgument(path_));
}

// t is owned by a unique_ptr from the start, so a throw in any later check or in readStructure
// closes the descriptor through the destructor.
std::unique_ptr<DbfFile> DbfFile::open(const std::string& path, OpenMode mode) {
    std::unique_ptr<DbfFile> t(new DbfFile);
    t->path_ = path;
    t->mode_ = mode;
    const auto cannotOpen = [&](const std::string& why) {
        throw RuntimeError(fromUtf8("No se puede abrir el fichero: " + why), "useTable", fileArgument(path));
    };
    // Without waiting: a pipe or a device under the name must not hold the open (only a regular
    // file is a table, see below).
    constexpr int kFlags = O_CLOEXEC | O_NONBLOCK;
    // A file that nobody may write is only read, also by a user whom the system would let write.
    t->fd_ = isWritable(path) ? ::open(path.c_str(), O_RDWR | kFlags) : -1;
    // Falls back to read-only when the file has no write bits or writing is refused by permission
    // or a read-only file system. Any other error, such as a missing file, stays in errno and is
    // reported by the next check.
    if (t->fd_ < 0 && (!isWritable(path) || errno == EACCES || errno == EROFS || errno == EPERM)) {
        t->fd_ = ::open(path.c_str(), O_RDONLY | kFlags);
        // readOnly_ makes appends, record and field writes and zap fail, and makes
        // setUpdatePending and setIndexFlag do nothing.
        t->readOnly_ = true;
    }
    if (t->fd_ < 0) cannotOpen(systemReason(errno));
    struct stat st {};
    if (fstat(t->fd_, &st) != 0) cannotOpen(systemReason(errno));
    if (S_ISDIR(st.st_mode)) cannotOpen(systemReason(EISDIR));
    if (!S_ISREG(st.st_mode)) cannotOpen("no es un fichero normal");
    // Once the file is known to be a regular file, the non-blocking flag is cleared so later reads
    // and writes wait normally.
    fcntl(t->fd_, F_SETFL, fcntl(t->fd_, F_GETFL) & ~O_NONBLOCK);
    // The lock is taken without waiting: a conflicting holder makes open fail at once instead of
    // blocking. Several Shared openers can hold LOCK_SH together, while Exclusive needs the file
    // to itself.
    if (flock(t->fd_, (mode == OpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        throw RuntimeError(fromUtf8("El fichero está en uso por otro programa"), "useTable", fileArgument(path));
    }
    t->readStructure();
    return t;
}

void DbfFile::readStructure() {
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) fail("El fichero no es una tabla válida");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    unsigned char h[kHeaderSize];
    // A table needs at least the fixed header and one more byte for the descriptor terminator.
    if (size < kHeaderSize + 1) fail("El fichero no es una tabla válida");
    if (!readAll(fd_, h, sizeof h, 0)) failRead();
    version_ = h[0];
    headerLength_ = get16(h + 8);
    recordLength_ = get16(h + 10);
    tableFlags_ = h[28];
    languageByte_ = h[29];
    codePage_ = codePageOfLanguageByte(languageByte_);
    // Header byte 14 is the update-pending mark that setUpdatePending writes.
    updatePending_ = h[14] != 0;
    // The header must have room for at least one descriptor and the terminator, must lie inside
    // the file, and records must hold at least the leading byte and one field byte.
    if (!isKnownVersion(version_) || headerLength_ < kHeaderSize + kDescriptorSize + 1 ||
        static_cast<std::uint64_t>(headerLength_) > size || recordLength_ < 2)
        fail("El fichero no es una tabla válida");
    // Some writers store the year modulo 100; no table was written before 1980.
    lastUpdate_ = Date::fromYmd(h[1] < 80 ? 2000 + h[1] : 1900 + h[1], h[2], h[3]);

    // All bytes between the fixed header and the first record are read at once, so the descriptor
    // loop works in memory.
    std::string desc(static_cast<std::size_t>(headerLength_ - kHeaderSize), '\0');
    if (!readAll(fd_, desc.data(), desc.size(), kHeaderSize)) failRead();
    int offset = 1;
    int nullBits = 0;
    std::size_t pos = 0;
    // pos advances one descriptor at a time until a slot starts with the terminator. Running past
    // the header, or a descriptor cut short by its end, makes the table invalid.
    for (;; pos += kDescriptorSize) {
        if (pos >= desc.size()) fail("El fichero no es una tabla válida");
        if (desc[pos] == kTerminator) break;
        if (pos + kDescriptorSize > desc.size()) fail("El fichero no es una tabla válida");
        const auto* d = reinterpret_cast<const unsigned char*>(desc.data() + pos);
        FieldInfo f;
        // The name is up to eleven bytes long and ends at the first zero byte.
        f.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
        // The type byte is upper-cased, so a lower-case type is read the same as its capital.
        f.type = static_cast<char>(std::toupper(d[11]));
        f.length = d[16];
        f.decimals = d[17];
        f.flags = isFoxVersion(version_) ? d[18] : 0;
        if (f.type == 'C' && !isFoxVersion(version_)) {
            // Example: byte 16 = 44 and byte 17 = 1 give a C field of 44 + 256 = 300 bytes.
            f.length += f.decimals * 256;  // the high byte of a long text field's length
            f.decimals = 0;
        }
        // Offsets accumulate in descriptor order from 1, so each field's bytes follow the previous
        // field's.
        f.offset = offset;
        bool ok = !f.name.empty() && f.length > 0;
        switch (f.type) {
        case 'D': ok = ok && f.length == 8; break;
        case 'L': ok = ok && f.length == 1; break;
        case 'I': ok = ok && f.length == 4; break;
        case 'Y': case 'B': case 'T': ok = ok && f.length == 8; break;
        // A numeric field's decimals must be fewer than its length.
        case 'N': case 'F': ok = ok && f.decimals < f.length; break;
        default: break;
        }
        if (!ok) fail("El fichero no es una tabla válida");
        // Fields with flag bit 0x02 get null bits numbered in descriptor order from 0.
        if (f.flags & 0x02) f.nullBit = nullBits++;
        // Only a field of type '0' with this name is taken as the holder of the null bits.
        if (f.type == '0' && UPPER(f.name) == "_NULLFLAGS") nullFlagsField_ = static_cast<int>(fields_.size());
        offset += f.length;
        fields_.push_back(std::move(f));
    }
    // At least one field is needed, the fields must fit in the record, and the terminator must lie
    // inside the header length.
    if (fields_.empty() || offset > recordLength_ ||
        static_cast<std::uint64_t>(kHeaderSize + pos) >= static_cast<std::uint64_t>(headerLength_))
        fail("El fichero no es una tabla válida");
    // The flags field needs a bit for each nullable field. Nine such fields need 2 bytes, so a
    // one-byte flags field fails.
    if (nullFlagsField_ >= 0 && fields_[static_cast<std::size_t>(nullFlagsField_)].length * 8 < nullBits)
        fail("El fichero no es una tabla válida");
    // Without a flags field no field keeps a null bit, so isNull is always false and setNull
    // returns -1.
    if (nullFlagsField_ < 0)
        for (FieldInfo& f : fields_) f.nullBit = -1;

    // The header's count, as far as the file holds those records (a cut file shows what it has).
    const std::uint64_t present = (size - static_cast<std::uint64_t>(headerLength_)) / static_cast<std::uint64_t>(recordLength_);
    count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(get32(h + 4), present));

    // A memo file is looked for only when some field is of type M or G.
    if (std::any_of(fields_.begin(), fields_.end(), [](const FieldInfo& f) { return f.type == 'M' || f.type == 'G'; })) {
        const std::size_t dot = path_.rfind('.');
        // The extension is cut only when the last dot is in the last path component, so
        // "dir.v2/tabla" keeps its whole name.
        const std::string base = dot == std::string::npos || path_.find('/', dot) != std::string::npos ? path_ : path_.substr(0, dot);
        // .fpt is tried before .dbt and the first one found is used. If the open fails, memoFd_
        // stays negative and every memo reads as empty.
        for (const char* ext : {".fpt", ".dbt"}) {
            if (auto memo = findFileAnyCase(base + ext)) {
                memoFd_ = ::open(memo->c_str(), O_RDONLY | O_CLOEXEC);
                memoIsFpt_ = std::string(ext) == ".fpt";
                break;
            }
        }
        if (memoFd_ >= 0) {
            unsigned char mh[32];
            if (readAll(memoFd_, mh, sizeof mh, 0)) {
                // An .fpt file keeps its block size in header bytes 6-7, high byte first: 0x00
                // 0x40 gives 64.
                if (memoIsFpt_) memoBlockSize_ = static_cast<std::uint32_t>((mh[6] << 8) | mh[7]);
                else if (version_ != 0x83 && get16(mh + 20) != 0) memoBlockSize_ = get16(mh + 20);
            }
            // Falls back to 512 when the memo header can't be read or names no size, so the
            // division in memoText never meets zero.
            if (memoBlockSize_ == 0) memoBlockSize_ = 512;
        }
    }
}

// The match ignores case; -1 means there is no such field.
int DbfFile::fieldIndex(std::string_view name) const {
    const std::string wanted = UPPER(name);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (UPPER(fields_[i].name) == wanted) return static_cast<int>(i);
    // A wanted name longer than ten characters matches a stored ten-character name by its first
    // ten: "IMPORTE_TOTAL" finds "IMPORTE_TO".
    if (wanted.size() > kMaxNameLength)
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].name.size() == kMaxNameLength && UPPER(fields_[i].name) == wanted.substr(0, kMaxNameLength))
                return static_cast<int>(i);
    return -1;
}

// Re-reads the header count (bytes 4-7) and the file size, and limits the count the same way
// readStructure does. If the read or the stat fails, the old count stays. appendRecords uses it to
// see records that other Shared openers have added.
void DbfFile::refreshCount() {
    unsigned char c[4];
    struct stat st {};
    if (!readAll(fd_, c, sizeof c, 4) || fstat(fd_, &st) != 0) return;
    const std::uint64_t present =
        (static_cast<std::uint64_t>(st.st_size) - static_cast<std::uint64_t>(headerLength_)) / static_cast<std::uint64_t>(recordLength_);
    count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(get32(c), present));
}

// ---------------------------------------------------------------------------------------------
// Reading records and fields

bool DbfFile::readRecord(std::uint32_t recno, std::string& record) const {
    // Record numbers start at 1; a number outside 1..count_ gives false and leaves record unread.
    if (recno < 1 || recno > count_) return false;
    record.resize(static_cast<std::size_t>(recordLength_));
    // Example: a header of 130 and records of 87 put record 3 at 130 + 2 × 87 = 304.
    const off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(recno - 1) * recordLength_;
    return readAll(fd_, record.data(), record.size(), at);
}

// Returns how many records were read, never past the last counted one. Asking for 5 from record 9
// of 10 reads 2.
std::uint32_t DbfFile::readRecords(std::uint32_t first, std::uint32_t count, std::string& records) const {
    records.clear();
    if (first < 1 || first > count_ || count == 0) return 0;
    // A block cut short (the file shorter than its header says) falls back to the single record.
    for (std::uint32_t n = std::min(count, count_ - first + 1);; n = 1) {
        records.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(recordLength_));
        const off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(first - 1) * recordLength_;
        if (readAll(fd_, records.data(), records.size(), at)) return n;
        if (n == 1) break;
    }
    records.clear();
    return 0;
}

// Every byte starts as a blank, including the leading byte. Fields stored in binary get zeros
// instead; a 4-byte M or G field counts as binary, since memoText reads it as a block number.
std::string DbfFile::blankRecord() const {
    std::string r(static_cast<std::size_t>(recordLength_), ' ');
    for (const FieldInfo& f : fields_) {
        const bool binary = f.type == 'I' || f.type == 'Y' || f.type == 'B' || f.type == 'T' || f.type == '0' ||
                            ((f.type == 'M' || f.type == 'G') && f.length == 4);
        if (binary) std::fill_n(r.begin() + f.offset, f.length, '\0');
    }
    return r;
}

// Returns a view into record, valid only while record is unchanged, or an empty view when record
// is too short for the field.
std::string_view DbfFile::rawField(const std::string& record, int field) const {
    const FieldInfo& f = fields_[static_cast<std::size_t>(field)];
    if (record.size() < static_cast<std::size_t>(f.offset + f.length)) return {};
    return std::string_view(record).substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
}

// Null bit n is bit n % 8 of byte n / 8 of the flags field: bit 10 is bit 2 of byte 1.
bool DbfFile::isNull(const std::string& record, int field) const {
    const FieldInfo& f = fields_[static_cast<std::size_t>(field)];
    if (f.nullBit < 0 || nullFlagsField_ < 0) return false;
    const std::string_view flags = rawField(record, nullFlagsField_);
    const auto byte = static_cast<std::size_t>(f.nullBit / 8);
    return byte < flags.size() && (static_cast<unsigned char>(flags[byte]) >> (f.nullBit % 8)) & 1;
}

// record must be a whole record: the flags byte is written without a size check. The return value
// is the index of the flags field that changed, or -1 when the field has no null bit.
int DbfFile::setNull(std::string& record, int field, bool null) const {
    const FieldInfo& f = fields_[static_cast<std::size_t>(field)];
    if (f.nullBit < 0 || nullFlagsField_ < 0) return -1;
    const FieldInfo& flags = fields_[static_cast<std::size_t>(nullFlagsField_)];
    auto& byte = record[static_cast<std::size_t>(flags.offset + f.nullBit / 8)];
    const auto bit = static_cast<unsigned char>(1u << (f.nullBit % 8));
    byte = static_cast<char>(null ? (static_cast<unsigned char>(byte) | bit) : (static_cast<unsigned char>(byte) & ~bit));
    return nullFlagsField_;
}

// Flag bit 0x04 marks a field whose bytes pass without code-page conversion.
bool DbfFile::isBinary(int field) const { return (fields_[static_cast<std::size_t>(field)].flags & 0x04) != 0; }

// Text from any field except G fields and binary ones is converted from the table's code page,
// unless that code page is already Windows-1252.
Value DbfFile::fieldValue(const std::string& record, int field) const {
    Value v = storedValue(record, field);
    const char type = fields_[static_cast<std::size_t>(field)].type;
    if (v.type() == 'C' && type != 'G' && codePage_ != CodePage::Windows1252 && !isBinary(field))
        return toProgramText(codePage_, v.text());
    return v;
}

// Returns the table's own bytes decoded by field type, without code-page conversion. A null field
// gives an empty Value.
Value DbfFile::storedValue(const std::string& record, int field) const {
    const FieldInfo& f = fields_[static_cast<std::size_t>(field)];
    if (isNull(record, field)) return Value();
    const std::string_view raw = rawField(record, field);
    const auto* u = reinterpret_cast<const unsigned char*>(raw.data());
    switch (f.type) {
    case 'N':
    case 'F': {
        // A number counts as whole only with no decimals and a magnitude below 2^31. Its width is
        // the integer part: N(10,2) gives 7 and 2.
        const double v = VAL(raw).value();
        const bool whole = f.decimals == 0 && std::fabs(v) < 2147483648.0;
        return Number::withAttributes(v, whole, f.decimals > 0 ? f.length - f.decimals - 1 : f.length, f.decimals);
    }
    case 'D': return STOD(raw);
    // Only T, t, Y and y read as true; blanks, "?" and anything else read as false.
    case 'L': return raw == "T" || raw == "t" || raw == "Y" || raw == "y";
    case 'I': return Number::whole(static_cast<std::int32_t>(get32(u)));
    case 'Y': {
        // Two 32-bit halves make one signed count of ten-thousandths, so a stored 12345 reads as
        // 1.2345.
        const std::uint64_t lo = get32(u), hi = get32(u + 4);
        const auto cents = static_cast<std::int64_t>(lo | (hi << 32));
        return Number::withAttributes(static_cast<double>(cents) / 10000.0, false, 15, 4);
    }
    case 'B': {
        double d = 0;
        // The eight bytes are copied as a double in the machine's own byte order.
        std::memcpy(&d, u, 8);
        return Number::withAttributes(d, false, 20, f.decimals);
    }
    // Only the first four of the eight bytes are used, as a day number shifted by the constant.
    case 'T': return Date::fromYmd(1, 1, 1).addDays(static_cast<long>(get32(u)) - 1721426L);
    case 'M':
    case 'G': return memoText(record, field);
    default: return std::string(raw);
    }
}

// Gives empty text when there is no memo file, the pointer is blank, zero or out of range, or a
// read fails.
std::string DbfFile::memoText(const std::string& record, int field) const {
    if (memoFd_ < 0) return {};
    const FieldInfo& f = fields_[static_cast<std::size_t>(field)];
    const std::string_view raw = rawField(record, field);
    std::uint64_t block = 0;
    // A 4-byte field holds the block number in binary. Otherwise it is text that must be only
    // digits once trimmed; at most 18 digits are used, so stoull can't overflow.
    if (f.length == 4) {
        block = get32(reinterpret_cast<const unsigned char*>(raw.data()));
    } else {
        const std::string digits = ALLTRIM(raw);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return {};
        block = std::stoull(digits.substr(0, 18));
    }
    if (block == 0) return {};
    struct stat st {};
    if (fstat(memoFd_, &st) != 0) return {};
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // Example: a 2048-byte file with 512-byte blocks lets blocks 1 to 4 pass this test, and block
    // 4 then fails the next one because it starts at 2048.
    if (block >= size / memoBlockSize_ + 1) return {};
    const std::uint64_t at = block * memoBlockSize_;
    if (at >= size) return {};
    if (memoIsFpt_) {
        unsigned char bh[8];
        // Each .fpt block starts with 8 bytes, whose last four give the length with the high byte
        // first. The length is cut to the bytes left in the file and to kMaxMemoBytes.
        if (at + 8 > size || !readAll(memoFd_, bh, sizeof bh, static_cast<off_t>(at))) return {};
        const std::uint64_t length = std::min<std::uint64_t>({get32be(bh + 4), size - at - 8, kMaxMemoBytes});
        std::string text(static_cast<std::size_t>(length), '\0');
        if (!readAll(memoFd_, text.data(), text.size(), static_cast<off_t>(at + 8))) return {};
        return text;
    }
    // dBase III memo: the text runs to the first end-of-file mark.
    const std::uint64_t length = std::min<std::uint64_t>(size - at, kMaxMemoBytes);
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!readAll(memoFd_, text.data(), text.size(), static_cast<off_t>(at))) return {};
    const std::size_t end = text.find(kEndOfFile);
    if (end != std::string::npos) text.resize(end);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Writing
//
// Field encodings:
//   C  the text in the table's code page, left-aligned, padded with blanks, cut at the field's
//      length (a binary field takes the bytes as they are)
//   N  decimal text with the field's decimals, rounded half away from zero, right-aligned; a
//      number that does not fit is written with fewer decimals when that makes it fit
//      (-121.314190 in N(10,6) is " -121.31419"), else the field is left blank
//   D  YYYYMMDD, the empty date as eight blanks
//   L  "T" or "F"; no value "?"
//   I  32-bit signed, little-endian       Y  64-bit signed ten-thousandths, little-endian
// No value (NIL) leaves any field blank.

std::string DbfFile::encodeField(int field, const Value& value) const {
    // Builds the field's bytes for writeField or for a record being filled in. A value of the
    // wrong type throws instead of being converted.
    const FieldInfo& f = fields_[static_cast<std::size_t>(field)];
    const auto len = static_cast<std::size_t>(f.length);
    const auto typeError = [&]() {
        throw RuntimeError(fromUtf8("Error de tipo de dato: el valor no corresponde al campo"), f.name,
                           {ErrorArgument{value.type(), valueText(value)}});
    };
    if (value.isNil()) {
        if (f.type == 'L') return "?";
        // Cut from a whole blank record, so a binary field gets zeros and any other field gets
        // blanks.
        return blankRecord().substr(static_cast<std::size_t>(f.offset), len);
    }
    switch (f.type) {
    case 'C':
        if (value.type() != 'C') typeError();
        // A binary text field keeps the program's bytes without code-page conversion.
        if (isBinary(field)) return padRight(value.text(), len);
        return padRight(fromProgramText(codePage_, value.text()), len);
    case 'N':
    case 'F': {
        if (value.type() != 'N') typeError();
        const double v = value.number().value();
        // NaN and infinity skip the loop and leave the field blank. Example: 12345.678 in N(7,2)
        // gives "12345.68", 8 characters, too long; with one decimal "12345.7" fits.
        if (std::isfinite(v))
            for (int dec = f.decimals; dec >= 0; --dec) {
                std::string text = decimalText(v, f.length, dec);
                if (!text.empty()) return text;
            }
        return std::string(len, ' ');
    }
    case 'D':
        if (value.type() != 'D') typeError();
        return DTOS(value.date());
    case 'L':
        if (value.type() != 'L') typeError();
        return value.logical() ? "T" : "F";
    case 'I': {
        if (value.type() != 'N') typeError();
        // Rounded to the nearest whole number first. A value outside the 32-bit range, or NaN
        // (every comparison false), is a type error.
        const double v = std::round(value.number().value());
        if (!(v >= -2147483648.0 && v <= 2147483647.0)) typeError();
        std::string bytes(4, '\0');
        put32(bytes.data(), static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
        return bytes;
    }
    case 'Y': {
        if (value.type() != 'N') typeError();
        // Scaled to ten-thousandths and rounded: 1.23456 is stored as 12346 and reads back as
        // 1.2346. The limit stays below the largest 64-bit value, and NaN fails it.
        const double v = std::round(value.number().value() * 10000.0);
        if (!(std::fabs(v) < 9.2e18)) typeError();
        const auto u = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
        std::string bytes(8, '\0');
        put32(bytes.data(), static_cast<std::uint32_t>(u));
        put32(bytes.data() + 4, static_cast<std::uint32_t>(u >> 32));
        return bytes;
    }
    default:
        // Any other field type, memos included, can't be written through encodeField.
        throw RuntimeError(fromUtf8("Tipo de campo no admitido para escritura"), f.name,
                           {ErrorArgument{'C', std::string(1, f.type)}});
    }
}

void DbfFile::syncData() {
    if (durable_ && fdatasync(fd_) != 0) failWrite();
}

void DbfFile::failRead() const {
    const int err = errno;
    // errno 0 is taken as the read having met the end of the file rather than a system error.
    if (err == 0) fail("El fichero no es una tabla válida");  // shorter than its header says
    fail("Error de lectura de la tabla: " + systemReason(err));
}

void DbfFile::failWrite() const {
    // errno is taken first, before building the message can change it.
    const int err = errno;
    fail("Error de escritura en la tabla: " + systemReason(err));
}

// Bytes 1-3 take the date and bytes 4-7 the count, in a single write. lastUpdate_ follows today,
// which writeRecord and writeField use to write the header once a day.
void DbfFile::writeHeaderCountAndDate() {
    char b[7];
    lastUpdate_ = Date::today();
    putHeaderDate(b, lastUpdate_);
    put32(b + 3, count_);
    if (!writeAll(fd_, b, sizeof b, 1)) failWrite();
}

// A single record goes through the same path as a block, with the same locking and undo.
std::uint32_t DbfFile::appendRecord(const std::string& record) { return appendRecords(record); }

namespace {

// Shared openers of the same file take turns at the end of the file: a lock on the header, held
// for one append and released however it ends.
class AppendTurn {
public:
    // Only Shared openers take turns; an Exclusive opener holds LOCK_EX, which no other opener can
    // share. The open-file-description lock waits for its turn, retries when a signal breaks the
    // wait, and belongs to this descriptor, so two DbfFile objects in one process exclude each
    // other too.
    AppendTurn(int fd, bool shared) : fd_(shared ? fd : -1) {
        if (fd_ < 0) return;
        struct flock l = region(F_WRLCK);
        while (fcntl(fd_, F_OFD_SETLKW, &l) != 0 && errno == EINTR) {
        }
    }
    ~AppendTurn() {
        if (fd_ < 0) return;
        // errno is kept around the unlock, so releasing the turn does not change the error a
        // caller reads afterwards.
        const int err = errno;
        struct flock l = region(F_UNLCK);
        fcntl(fd_, F_OFD_SETLK, &l);
        errno = err;
    }
    AppendTurn(const AppendTurn&) = delete;
    AppendTurn& operator=(const AppendTurn&) = delete;

private:
    // Locks bytes 0 to kHeaderSize − 1 (l_start is left at 0). Only the header serves as the
    // token; the records themselves are not locked.
    static struct flock region(short type) {
        struct flock l {};
        l.l_type = type;
        l.l_whence = SEEK_SET;
        l.l_len = kHeaderSize;
        return l;
    }
    // -1 when the opener is not Shared; then neither the constructor nor the destructor touches
    // locks.
    int fd_;
};

// Header bytes 1-7: the date of the last write and the record count.
constexpr off_t kHeaderDateAt = 1;
constexpr std::size_t kHeaderDateAndCountBytes = 7;

}  // namespace

// The records and the end-of-file mark in one write, on the device; then the count that shows
// them, on the device. A crash in between leaves the old count, which readers take as the whole
// table. An append that fails (a full disk, a device error, a write cut short) is undone: what it
// overwrote (the end-of-file mark right after the last counted record) is put back, the header
// keeps its count and date, and the file is cut back to its size before the append, so that every
// reader (also those that read up to the end-of-file mark) sees the table as it was.
std::uint32_t DbfFile::appendRecords(const std::string& records) {
    // Checks come before the turn is taken, so a refused call never waits.
    if (readOnly_) fail("La tabla es de solo lectura");
    // Only whole records are accepted: the size must be a nonzero multiple of the record length.
    if (records.empty() || records.size() % static_cast<std::size_t>(recordLength_) != 0)
        fail("Error interno: longitud de registro");
    const AppendTurn turn(fd_, mode_ == OpenMode::Shared);
    // Under the turn, the count is read again so the new records go after any that another opener
    // appended.
    if (mode_ == OpenMode::Shared) refreshCount();
    std::string bytes = records;
    bytes += kEndOfFile;
    // The first new record goes right after the last counted one, over the old end-of-file mark.
    const off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(count_) * recordLength_;

    AppendUndo undo;
    struct stat st {};
    if (fstat(fd_, &st) != 0) failWrite();
    undo.size = st.st_size;
    undo.at = at;
    // Whatever the write will cover is saved first, usually just the old end-of-file mark, so
    // undoAppend can put it back.
    if (st.st_size > at) {
        undo.overwritten.resize(static_cast<std::size_t>(std::min<off_t>(st.st_size - at, static_cast<off_t>(bytes.size()))));
        if (!readAll(fd_, undo.overwritten.data(), undo.overwritten.size(), at)) failWrite();
    }
    undo.header.resize(kHeaderDateAndCountBytes);
    if (!readAll(fd_, undo.header.data(), undo.header.size(), kHeaderDateAt)) failWrite();

    // Marked before writing, so the destructor syncs the file even if a later step throws.
    written_ = true;
    // undoAppend always throws, so a failed data write leaves count_ and the header untouched.
    if (!writeAll(fd_, bytes.data(), bytes.size(), at) || !flushed()) undoAppend(undo);
    const auto added = static_cast<std::uint32_t>(records.size() / static_cast<std::size_t>(recordLength_));
    count_ += added;
    char b[kHeaderDateAndCountBytes];
    putHeaderDate(b, Date::today());  // the header's date: the day of this write
    put32(b + 3, count_);
    // The new count reaches the header only after the records are on the device. Example: 10
    // records plus 3 appended write 13.
    if (!writeAll(fd_, b, sizeof b, kHeaderDateAt) || !flushed()) {
        // count_ goes back first, so the object matches the restored header when undoAppend
        // throws.
        count_ -= added;
        undoAppend(undo);
    }
    lastUpdate_ = Date::today();
    // The returned count is also the record number of the last record appended.
    return count_;
}

// Without durable_ there is nothing to wait for, and the write counts as flushed.
bool DbfFile::flushed() { return !durable_ || fdatasync(fd_) == 0; }

// errno is saved before the restore steps, which can change it. Each step runs even after an
// earlier one fails, because restored is on the right of each &&. The message says whether the
// table came back whole, and the method always throws.
void DbfFile::undoAppend(const AppendUndo& undo) {
    const int err = errno;
    bool restored = writeAll(fd_, undo.header.data(), undo.header.size(), kHeaderDateAt);
    restored = writeAll(fd_, undo.overwritten.data(), undo.overwritten.size(), undo.at) && restored;
    restored = ftruncate(fd_, undo.size) == 0 && restored;
    restored = fdatasync(fd_) == 0 && restored;
    fail("Error de escritura en la tabla: " + systemReason(err) +
         (restored ? "" : "; la tabla puede haber quedado con un registro incompleto"));
}

// Rewrites one whole record in place; the record count never changes here.
void DbfFile::writeRecord(std::uint32_t recno, const std::string& record) {
    if (readOnly_) fail("La tabla es de solo lectura");
    if (recno < 1 || recno > count_ || record.size() != static_cast<std::size_t>(recordLength_))
        fail("Error interno: registro fuera de la tabla");
    const off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(recno - 1) * recordLength_;
    written_ = true;
    if (!writeAll(fd_, record.data(), record.size(), at)) failWrite();
    // The header's date is rewritten only on the first write of a new day, not on every write.
    if (!(lastUpdate_ == Date::today())) writeHeaderCountAndDate();
}

// bytes must be exactly the field's length, as encodeField makes them; only those bytes of the
// record are written.
void DbfFile::writeField(std::uint32_t recno, int field, const std::string& bytes) {
    if (readOnly_) fail("La tabla es de solo lectura");
    const FieldInfo& f = fields_[static_cast<std::size_t>(field)];
    if (recno < 1 || recno > count_ || bytes.size() != static_cast<std::size_t>(f.length))
        fail("Error interno: campo fuera de la tabla");
    const off_t at = static_cast<off_t>(headerLength_) + static_cast<off_t>(recno - 1) * recordLength_ + f.offset;
    written_ = true;
    if (!writeAll(fd_, bytes.data(), bytes.size(), at)) failWrite();
    if (!(lastUpdate_ == Date::today())) writeHeaderCountAndDate();
}

// Needs Exclusive use because it cuts the file under the records. Afterwards the file has the same
// shape create writes: a header, the end-of-file mark, nothing more.
void DbfFile::zap() {
    if (readOnly_) fail("La tabla es de solo lectura");
    if (mode_ != OpenMode::Exclusive) fail("Se necesita uso exclusivo de la tabla");
    const char eof = kEndOfFile;
    count_ = 0;
    writeHeaderCountAndDate();
    if (!writeAll(fd_, &eof, 1, headerLength_) || ftruncate(fd_, headerLength_ + 1) != 0) failWrite();
    syncData();
}

// Writes header byte 14 only when the mark actually changes. On a read-only table nothing is
// written and no error is raised.
void DbfFile::setUpdatePending(bool pending) {
    if (readOnly_ || pending == updatePending_) return;
    const char b = pending ? 1 : 0;
    written_ = true;
    if (!writeAll(fd_, &b, 1, 14)) failWrite();
    updatePending_ = pending;
}

// Changes only bit 0x01 of header byte 28 and keeps the other bits; nothing is written when the
// bit is already as asked.
void DbfFile::setIndexFlag(bool on) {
    if (readOnly_) return;
    const std::uint8_t flags = on ? (tableFlags_ | 0x01) : (tableFlags_ & ~0x01);
    if (flags == tableFlags_) return;
    tableFlags_ = flags;
    const char b = static_cast<char>(flags);
    if (!writeAll(fd_, &b, 1, 28)) failWrite();
}

}  // namespace zentrav
