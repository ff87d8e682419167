// SPDX-License-Identifier: GPL-3.0-or-later
// The position log and the marker log read as a track: the records in order, each with its
// position, its time and the receiver's other figures, read through the table layer.
//
// A log is any table with numeric fields LAT and LON (decimal degrees, south and west negative).
// The other fields are read when the table has them:
//   FECHA  D  the UTC date          HORA  C  the UTC time "hh:mm:ss"
//   ALT    N  altitude, metres      VEL   N  speed over ground, km/h
//   SAT    N  satellites in use (of any width: older logs have one digit, newer two)
//   TXT1, TXT2, TXT3  C  the texts of a marker
// A record has no position when LAT or LON is blank, when either is out of range, or when both
// are 0 while the record shows no satellite (a receiver without a fix reports 0, 0). Deleted
// records are invisible, as everywhere in the program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrav {

class DbfFile;

// One record with a position. The texts are the stored values, trimmed, when they already are
// plain decimal numbers (" 48.117300" gives "48.117300"), else the value with the field's decimals,
// so that an export carries exactly the digits of the log.
struct TrackPoint {
    std::uint32_t recno = 0;
    double lat = 0;
    double lon = 0;
    std::string latText;
    std::string lonText;
    std::optional<std::int64_t> time;  // seconds since 1970-01-01 00:00:00 UTC
    std::string timeText;              // "2024-05-01T10:00:00Z", empty without a time
    std::optional<double> altitude;    // metres
    std::string altitudeText;
    std::optional<double> speedKmh;
    std::string speedText;             // km/h, as stored
    std::optional<int> satellites;
};

// A marker: its position and time, and its name made of its three texts.
struct Marker {
    TrackPoint point;
    std::string name;  // UTF-8: the texts that are not blank, trimmed, joined by " - "
};

// A log open for reading, shared (the program may be logging to it). Records are read in blocks of
// a fixed size; memory does not grow with the table.
class TrackLog {
public:
    // Opens the table. RuntimeError when it cannot be opened, is not a table, or has no numeric
    // LAT and LON fields.
    explicit TrackLog(const std::string& path);
    ~TrackLog();
    TrackLog(const TrackLog&) = delete;
    TrackLog& operator=(const TrackLog&) = delete;

    // The next record with a position, in record order; false at the end of the table.
    // RuntimeError when a record of the table cannot be read.
    bool next(TrackPoint& point);
    // Reading goes on from this record (1 = the first); the counts below start again.
    void seek(std::uint32_t recno);
    std::uint32_t nextRecno() const { return recno_; }

    // Records passed over since the last seek: live records without a position, deleted records.
    std::uint32_t leftOut() const { return leftOut_; }
    std::uint32_t deleted() const { return deleted_; }
    // Figures left out of the points returned since the last seek because they fit no number of
    // their kind: NaN or an infinity in ALT, VEL or SAT, satellites beyond a whole number's range.
    std::uint32_t unfit() const { return unfit_; }

    const DbfFile& file() const { return *file_; }
    // The bytes of the record last returned by next().
    const std::string& record() const { return record_; }
    bool hasAltitude() const { return alt_ >= 0; }
    bool hasSpeed() const { return vel_ >= 0; }
    bool hasSatellites() const { return sat_ >= 0; }
    const std::string& path() const { return path_; }
    // The name of the track: the table's file name without its folder and extension, as the file
    // system gives it (UTF-8 bytes, never converted again).
    const std::string& name() const { return name_; }

    // The marker's name of the record last returned (UTF-8; see Marker).
    std::string markerName() const;

private:
    // Makes sure the record recno_ is in the block read ahead; false past the end of the table.
    bool readAhead();
    bool decode(TrackPoint& point);
    void decodeTime(TrackPoint& point);

    std::unique_ptr<DbfFile> file_;
    std::string path_;
    std::string name_;
    int lat_ = -1, lon_ = -1, fecha_ = -1, hora_ = -1, alt_ = -1, vel_ = -1, sat_ = -1;
    int texts_[3] = {-1, -1, -1};
    std::uint32_t recno_ = 1;
    std::uint32_t leftOut_ = 0;
    std::uint32_t deleted_ = 0;
    std::uint32_t unfit_ = 0;
    std::string record_;
    // Records read ahead in one block: block_ holds blockCount_ records from blockFirst_ on.
    std::string block_;
    std::uint32_t blockFirst_ = 0;
    std::uint32_t blockCount_ = 0;
    // The date of the last record read, kept: consecutive records nearly always share it.
    std::string lastDateRaw_;
    std::optional<std::int64_t> lastDays_;
    std::string lastDateText_;
};

// Every marker with a position, in record order; `leftOut` receives the count of those without.
// RuntimeError as for TrackLog.
std::vector<Marker> readMarkers(const std::string& path, std::uint32_t& leftOut);

// A plain decimal number as JSON, XML and CSV readers all take it: an optional "-", digits without
// a leading zero (except a lone one), and optionally a point followed by digits.
bool isPlainDecimal(std::string_view text);

// Seconds since 1970-01-01 00:00:00 UTC as "2024-05-01T10:00:00Z".
std::string isoTime(std::int64_t seconds);

}  // namespace zentrav
