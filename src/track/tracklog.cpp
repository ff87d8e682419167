// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/tracklog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "core/date.h"
#include "core/error.h"
#include "core/number.h"
#include "core/text.h"
#include "table/dbf.h"
#include "table/fileio.h"

namespace zentrav {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr double kMaxLatDeg = 90;
constexpr double kMaxLonDeg = 180;
// Records are read this many bytes at a time: one system call per record would cost most of the
// time of an export.
constexpr std::uint32_t kReadAheadBytes = 64 * 1024;

// N and F hold decimal text; the other numeric types are binary and are read through fieldValue().
bool isNumericType(char type) { return type == 'N' || type == 'F' || type == 'B' || type == 'I' || type == 'Y'; }
bool isTextType(char type) { return type == 'N' || type == 'F'; }  // numbers stored as decimal text

// Only spaces are trimmed, as the table pads with them; tabs stay.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The field's decimals fix the digits: 48.1173 with 6 gives "48.117300".
std::string fixedText(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Stops at the end of s instead of reading past it; value holds partial digits when false is
// returned.
bool digitsAt(std::string_view s, std::size_t at, std::size_t n, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// "hh:mm:ss" as the receiver's time is logged; seconds since midnight, or nothing.
std::optional<int> secondsOfDay(std::string_view text) {
    // Exactly eight characters: "08:12:05" gives 8*3600 + 12*60 + 5 = 29525, while "8:12:05" or
    // "24:00:00" give nothing.
    text = trimmed(text);
    int h = 0, m = 0, s = 0;
    if (text.size() != 8 || text[2] != ':' || text[5] != ':' || !digitsAt(text, 0, 2, h) || !digitsAt(text, 3, 2, m) ||
        !digitsAt(text, 6, 2, s) || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

// Computed once; a date's serial minus this one is its day count since the epoch.
long unixEpochSerial() {
    static const long serial = Date::fromYmd(1970, 1, 1).serial();
    return serial;
}

std::string isoDate(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return buf;
}

// Decimal text of any form a writer may store: a sign, digits, a point, at least one digit.
bool isDecimal(std::string_view t) {
    // Looser than isPlainDecimal: "+5", "-.5" and "007" pass here and are then rewritten with
    // fixedText; "." alone fails for want of a digit, "1.2.3" on its second point.
    std::size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    bool digit = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') digit = true;
        else if (t[i] == '.' && !point) point = true;
        else return false;
    }
    return digit;
}

// What a numeric field of the current record holds for the exports.
enum class Figure {
    Absent,  // blank or NULL (or the asterisks of a value too wide for the field)
    Given,   // a finite number: value and text set
    Unfit,   // something that is no finite number (NaN or an infinity in a binary field)
};

// value may be set even when Unfit is returned, but text is set only for Given, so callers must
// check the result before using either.
Figure numberField(const DbfFile& file, const std::string& record, int field, double& value, std::string& text) {
    if (file.isNull(record, field)) return Figure::Absent;
    const FieldInfo& f = file.fields()[static_cast<std::size_t>(field)];
    if (isTextType(f.type)) {
        const std::string_view raw = trimmed(file.rawField(record, field));
        if (!isDecimal(raw)) return Figure::Absent;  // blank, or the asterisks of a value too wide
        value = VAL(raw).value();
        if (!std::isfinite(value)) return Figure::Unfit;
        // Plain text is kept byte for byte; otherwise "+48.1" in a field of 3 decimals becomes
        // "48.100".
        if (isPlainDecimal(raw)) text.assign(raw);
        else text = fixedText(value, f.decimals);
        return Figure::Given;
    }
    value = file.fieldValue(record, field).number().value();
    if (!std::isfinite(value)) return Figure::Unfit;
    text = shortestText(value);
    return Figure::Given;
}

// Satellites in use are a whole number (GPX's nonNegativeInteger, KML's int): a value whose whole
// part is beyond the range of int is no count of satellites and is left out rather than converted
// (the conversion would be undefined).
bool fitsInt(double v) {
    // Bounds are one past int's range and exclusive, so the truncating cast stays defined:
    // 2147483647.9 passes and becomes INT_MAX, 2147483648 fails.
    return v > static_cast<double>(std::numeric_limits<int>::min()) - 1 &&
           v < static_cast<double>(std::numeric_limits<int>::max()) + 1;
}

[[noreturn]] void notALog(const std::string& path, const std::string& why) {
    throw RuntimeError(fromUtf8("La tabla no es un registro de posiciones: " + why), "TRACKLOG",
                       {ErrorArgument{'C', path}});
}

}  // namespace

bool isPlainDecimal(std::string_view t) {
    std::size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    // When no digit was read the test stops before t[start], so an empty text is safe; "00" and
    // "01" fail here, a lone "0" passes.
    if (i == start || (t[start] == '0' && i - start > 1)) return false;
    if (i == t.size()) return true;
    // A point must be followed by a digit: "5." fails, "5.0" passes.
    if (t[i] != '.' || ++i == t.size()) return false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i == t.size();
}

std::string isoTime(std::int64_t seconds) {
    // Floor division so times before the epoch work: -1 gives days -1 and rest 86399, i.e.
    // 23:59:59 of the day before.
    const std::int64_t days = seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
    const auto rest = static_cast<int>(seconds - days * kSecondsPerDay);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02dZ", isoDate(Date::fromYmd(1970, 1, 1).addDays(days)).c_str(),
                  rest / 3600, rest / 60 % 60, rest % 60);
    return buf;
}

TrackLog::TrackLog(const std::string& path)
    : file_(DbfFile::open(path, OpenMode::Shared)), path_(path), name_(std::filesystem::path(path).stem()) {
    // A missing required field throws, a missing optional one gives -1, and any present field of a
    // non-numeric type throws even when optional.
    const auto numeric = [&](const char* name, bool required) {
        const int i = file_->fieldIndex(name);
        if (i < 0) {
            if (required) notALog(path, std::string("le falta el campo ") + name);
            return -1;
        }
        if (!isNumericType(file_->fields()[static_cast<std::size_t>(i)].type))
            notALog(path, std::string("el campo ") + name + " no es numérico");
        return i;
    };
    lat_ = numeric("LAT", true);
    lon_ = numeric("LON", true);
    alt_ = numeric("ALT", false);
    vel_ = numeric("VEL", false);
    sat_ = numeric("SAT", false);
    // FECHA and HORA are not type-checked here; decodeTime copes with either date storage.
    fecha_ = file_->fieldIndex("FECHA");
    hora_ = file_->fieldIndex("HORA");
    const char* texts[3] = {"TXT1", "TXT2", "TXT3"};
    for (int k = 0; k < 3; ++k) texts_[k] = file_->fieldIndex(texts[k]);
}

TrackLog::~TrackLog() = default;

void TrackLog::seek(std::uint32_t recno) {
    recno_ = recno;
    // The block read ahead is kept, so seeking back into it costs no read.
    leftOut_ = deleted_ = unfit_ = 0;
}

bool TrackLog::readAhead() {
    // recno_ >= blockFirst_ is tested first, so the unsigned difference cannot wrap.
    if (recno_ >= blockFirst_ && recno_ - blockFirst_ < blockCount_) return true;
    const auto length = static_cast<std::uint32_t>(file_->recordLength());
    blockFirst_ = recno_;
    // As many records as fit in 64 KiB, at least one: 100-byte records give 655 per read, records
    // over 64 KiB one.
    blockCount_ = file_->readRecords(recno_, std::max<std::uint32_t>(1, kReadAheadBytes / length), block_);
    // Reading nothing is a normal end only past the last record; reading nothing inside the table
    // throws, errno 0 meaning the file shrank.
    if (blockCount_ > 0 || recno_ > file_->recordCount()) return blockCount_ > 0;
    // A record the table holds that cannot be read: the track would end early as if complete.
    const int err = errno;
    throw RuntimeError(fromUtf8("Error de lectura de la tabla: " +
                                (err == 0 ? std::string("el fichero se ha acortado mientras se leía") : systemReason(err))),
                       "TRACKLOG", {ErrorArgument{'C', path_}});
}

bool TrackLog::next(TrackPoint& point) {
    while (readAhead()) {
        const auto length = static_cast<std::size_t>(file_->recordLength());
        // A copy of the one record, so record() and markerName() stay valid when the next block
        // replaces block_.
        record_.assign(block_, (recno_ - blockFirst_) * length, length);
        // recno_ advances before any test, so deleted and rejected records are stepped over rather
        // than retried.
        point.recno = recno_++;
        // A "*" in the first byte marks a deleted record in the table format.
        if (record_[0] == '*') {
            ++deleted_;
            continue;
        }
        if (decode(point)) return true;
        ++leftOut_;
    }
    return false;
}

// Blank and unfit coordinates alike reject the record; SAT is read before the 0, 0 test so that a
// real fix there with satellites is kept: 0, 0 with SAT 5 is a point, with SAT blank it is not.
bool TrackLog::decode(TrackPoint& p) {
    if (numberField(*file_, record_, lat_, p.lat, p.latText) != Figure::Given ||
        numberField(*file_, record_, lon_, p.lon, p.lonText) != Figure::Given)
        return false;
    if (std::fabs(p.lat) > kMaxLatDeg || std::fabs(p.lon) > kMaxLonDeg) return false;

    // Figures that fit no number of their kind are left out of the point and counted.
    std::uint32_t unfit = 0;
    double v = 0;
    std::string scratch;
    p.satellites.reset();
    if (sat_ >= 0) {
        const Figure f = numberField(*file_, record_, sat_, v, scratch);
        if (f == Figure::Given && fitsInt(v)) p.satellites = static_cast<int>(v);
        else unfit += f != Figure::Absent;
    }
    if (p.lat == 0 && p.lon == 0 && p.satellites.value_or(0) <= 0) return false;

    p.altitude.reset();
    p.altitudeText.clear();
    if (alt_ >= 0) {
        const Figure f = numberField(*file_, record_, alt_, v, p.altitudeText);
        if (f == Figure::Given) p.altitude = v;
        else p.altitudeText.clear();
        unfit += f == Figure::Unfit;
    }
    p.speedKmh.reset();
    p.speedText.clear();
    if (vel_ >= 0) {
        const Figure f = numberField(*file_, record_, vel_, v, p.speedText);
        if (f == Figure::Given) p.speedKmh = v;
        else p.speedText.clear();
        unfit += f == Figure::Unfit;
    }
    // Added only here, so figures of records rejected above never reach unfit().
    unfit_ += unfit;
    decodeTime(p);
    return true;
}

void TrackLog::decodeTime(TrackPoint& p) {
    p.time.reset();
    p.timeText.clear();
    // Both fields are needed, and a HORA that is not exactly "hh:mm:ss" gives no time even with a
    // good date.
    if (fecha_ < 0 || hora_ < 0) return;
    const std::optional<int> clock = secondsOfDay(file_->rawField(record_, hora_));
    if (!clock) return;
    const FieldInfo& f = file_->fields()[static_cast<std::size_t>(fecha_)];
    if (f.type == 'D') {
        const std::string_view raw = file_->rawField(record_, fecha_);
        // Cache on the raw bytes: a run of records with one date parses it once; an empty date
        // resets lastDays_ and keeps the old text, which is unused then.
        if (raw != lastDateRaw_) {
            lastDateRaw_.assign(raw);
            const Date d = STOD(raw);
            lastDays_.reset();
            if (!d.empty()) {
                lastDays_ = d.serial() - unixEpochSerial();
                lastDateText_ = isoDate(d);
            }
        }
    } else {
        const Date d = file_->isNull(record_, fecha_) ? Date() : file_->fieldValue(record_, fecha_).date();
        lastDateRaw_.clear();
        lastDays_.reset();
        if (!d.empty()) {
            lastDays_ = d.serial() - unixEpochSerial();
            lastDateText_ = isoDate(d);
        }
    }
    if (!lastDays_) return;
    // Whole days times 86400 plus the clock: day 2 at 01:01:01 gives 2*86400 + 3661 = 176461.
    p.time = *lastDays_ * kSecondsPerDay + *clock;
    // HORA's own text is reused, which secondsOfDay has already checked to be exactly "hh:mm:ss".
    const std::string_view hms = trimmed(file_->rawField(record_, hora_));
    p.timeText.reserve(20);
    p.timeText.assign(lastDateText_);
    p.timeText += 'T';
    p.timeText.append(hms);
    p.timeText += 'Z';
}

std::string TrackLog::markerName() const {
    std::string name;
    for (const int field : texts_) {
        if (field < 0) continue;
        // Reads record_, so it names the record last returned by next().
        const std::string text = ALLTRIM(file_->fieldValue(record_, field).text());
        if (text.empty()) continue;
        if (!name.empty()) name += " - ";
        name += toUtf8(text);
    }
    return name;
}

std::vector<Marker> readMarkers(const std::string& path, std::uint32_t& leftOut) {
    TrackLog log(path);
    std::vector<Marker> markers;
    Marker m;
    // One Marker is reused; decode resets every optional figure and text, so nothing carries over
    // from the previous record.
    while (log.next(m.point)) {
        m.name = log.markerName();
        markers.push_back(m);
    }
    // Only live records without a position; deleted records are not counted.
    leftOut = log.leftOut();
    return markers;
}

}  // namespace zentrav
