// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/gpslog.h"

#include "core/date.h"
#include "core/error.h"
#include "core/text.h"
#include "platform/folder.h"
#include "table/workarea.h"

namespace zentrav {

namespace {

// GPS receivers count time from 1980: a two-digit year of a receiver's date is 1980 to 2079. The
// run's window (1919 to 2018) would file today's fixes under the 1920s.
constexpr int kFirstReceiverYear = 1980;
constexpr int kCentury = 100;

// The date of the receiver's "dd/mm/yy" by the run's text-to-date rule ("//" gives the empty
// date), with the year placed in the receivers' window.
Date receiverDate(const std::string& text) {
    const Date d = CTOD(text);
    if (d.empty() || d.year() < dateSettings().epoch || d.year() >= kFirstReceiverYear) return d;
    return Date::fromYmd(d.year() + kCentury, d.month(), d.day());
}

Value textOf(const std::optional<std::string>& member) { return member ? Value(*member) : Value(); }

Number numberOf(const std::optional<std::string>& member) { return VAL(member ? *member : std::string()); }

// The satellites of logs made before the field had two digits: "SAT" N 1 0. Such a log is still
// extended as it is (ten or more satellites leave the field blank).
constexpr int kOldSatelliteWidth = 1;

bool sameStructure(const DbfFile& file, const std::vector<FieldSpec>& fields) {
    const std::vector<FieldInfo>& have = file.fields();
    if (have.size() != fields.size()) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldInfo& h = have[i];
        const FieldSpec& f = fields[i];
        const bool oldSatellites = f.name == "SAT" && h.length == kOldSatelliteWidth;
        if (upperLatin1(h.name) != f.name || h.type != f.type || (h.length != f.length && !oldSatellites) ||
            (f.type == 'N' && h.decimals != f.decimals))
            return false;
    }
    return true;
}

// Steps 1 and 2 of both logs: the file found whatever the case of its name ("GPS.DBF" made or
// copied elsewhere is extended), created under its own name when there is none, then opened under
// the alias unless it is open already. A file of another structure is closed again, untouched,
// and refused.
void openLog(const std::string& folder, const std::string& fileName, const std::string& alias,
             const std::vector<FieldSpec>& fields, const std::string& what, const char* operation) {
    if (isAliasOpen(alias)) return;
    const std::optional<std::string> found = findFileAnyCase(folder + fileName);
    const std::string path = found.value_or(folder + fileName);
    if (!found) createTable(path, fields);
    useTable(path, alias);
    if (!sameStructure(table(alias).file(), fields)) {
        closeArea(alias);
        throw RuntimeError(fromUtf8("El fichero no es una tabla " + what + ": sus campos no son los esperados"),
                           operation, {ErrorArgument{'C', path}});
    }
}

constexpr const char* kPositionAlias = "GPS";
constexpr const char* kMarkerAlias = "MARKER";
constexpr const char* kPositionFile = "gps.dbf";
constexpr const char* kMarkerFile = "marker.dbf";

std::string folderOf(const std::string& folder) {
    if (folder.empty()) return programFolder();
    return folder.back() == '/' ? folder : folder + "/";
}

// The file a failed operation names (its first argument of text), else the log's own name.
std::string failedPath(const RuntimeError& e, const std::string& folder, const char* file) {
    for (const ErrorArgument& a : e.arguments())
        if (a.type == 'C' && !a.value.empty()) return a.value;
    return folderOf(folder) + file;
}

}  // namespace

// "gps.dbf": header 258 bytes, records of 50.
//   no.  field  type  length  decimals  record bytes  value
//   1    FECHA  D     8       0         1-8           date read from cDate
//   2    HORA   C     8       0         9-16          cTime
//   3    LAT    N     10      6         17-26         nLat
//   4    LON    N     10      6         27-36         nLong
//   5    SAT    N     2       0         37-38         numeric value of cSats
//   6    ALT    N     5       0         39-43         numeric value of cAlt
//   7    VEL    N     6       2         44-49         numeric value of cSpeed
// SAT holds 0 to 99 satellites; logs made with the one-digit SAT (records of 49 bytes) are
// extended in their own layout.
const std::vector<FieldSpec>& gpsLogFields() {
    static const std::vector<FieldSpec> fields = {
        {"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6},
        {"SAT", 'N', 2, 0},   {"ALT", 'N', 5, 0},  {"VEL", 'N', 6, 2},
    };
    return fields;
}

// "marker.dbf": header 258 bytes, records of 112.
//   no.  field  type  length  decimals  record bytes  value
//   1    FECHA  D     8       0         1-8           date read from cDate
//   2    HORA   C     8       0         9-16          cTime
//   3    LAT    N     10      6         17-26         nLat
//   4    LON    N     10      6         27-36         nLong
//   5    TXT1   C     25      0         37-61         first text
//   6    TXT2   C     25      0         62-86         second text
//   7    TXT3   C     25      0         87-111        third text
const std::vector<FieldSpec>& markerLogFields() {
    static const std::vector<FieldSpec> fields = {
        {"FECHA", 'D', 8, 0},  {"HORA", 'C', 8, 0},   {"LAT", 'N', 10, 6},  {"LON", 'N', 10, 6},
        {"TXT1", 'C', 25, 0},  {"TXT2", 'C', 25, 0},  {"TXT3", 'C', 25, 0},
    };
    return fields;
}

// A number too wide for its field (a hundred satellites, a longitude west of 99.999999) is written
// by the table with fewer decimals, or left blank when even its whole part does not fit. Each
// record goes to the file whole, in one write, and is counted once it is on the device: after a
// crash or a power cut at any moment every counted record is complete.
void LOGDBF(const GpsFix& fix, const std::string& folder) {
    openLog(folderOf(folder), kPositionFile, kPositionAlias, gpsLogFields(), "de posiciones GPS", "LOGDBF");
    if (!fix.cDate) return;
    appendRecord(kPositionAlias, {{"FECHA", receiverDate(*fix.cDate)},
                                  {"HORA", textOf(fix.cTime)},
                                  {"LON", Number::computed(fix.nLong)},
                                  {"LAT", Number::computed(fix.nLat)},
                                  {"SAT", numberOf(fix.cSats)},
                                  {"ALT", numberOf(fix.cAlt)},
                                  {"VEL", numberOf(fix.cSpeed)}});
}

void logMarker(const GpsFix& fix, const std::string& folder, std::string_view text1, std::string_view text2,
               std::string_view text3) {
    openLog(folderOf(folder), kMarkerFile, kMarkerAlias, markerLogFields(), "de marcas", "ADDMARKER");
    if (!fix.cDate) return;
    appendRecord(kMarkerAlias, {{"FECHA", receiverDate(*fix.cDate)},
                                {"HORA", textOf(fix.cTime)},
                                {"LON", Number::computed(fix.nLong)},
                                {"LAT", Number::computed(fix.nLat)},
                                {"TXT1", std::string(text1)},
                                {"TXT2", std::string(text2)},
                                {"TXT3", std::string(text3)}});
}

std::string logFailureText(const LogFailure& failure) {
    return std::string(failure.marker ? "No se pudo guardar la marca" : "LOG detenido: no se puede escribir") +
           "\n" + failure.reason + "\n" + failure.path;
}

bool GpsLogger::logPosition(const GpsFix& fix, LogFailure& failure) {
    try {
        LOGDBF(fix, folder_);
        return true;
    } catch (const RuntimeError& e) {
        // The table may be half opened: closed again, the next try starts afresh.
        closePositions();
        failure = LogFailure{false, failedPath(e, folder_, kPositionFile), e.description()};
        return false;
    }
}

bool GpsLogger::logMarker(const GpsFix& fix, std::string_view text1, std::string_view text2, std::string_view text3,
                          LogFailure& failure) {
    try {
        zentrav::logMarker(fix, folder_, text1, text2, text3);
        return true;
    } catch (const RuntimeError& e) {
        closeMarkers();
        failure = LogFailure{true, failedPath(e, folder_, kMarkerFile), e.description()};
        return false;
    }
}

namespace {

// Every record of the logs is on the disk when its append returns: closing writes nothing that
// could fail, and a failure of the device at this point has already been reported by the append.
void closeLog(const char* alias) {
    try {
        if (isAliasOpen(alias)) closeArea(alias);
    } catch (const RuntimeError&) {
    }
}

}  // namespace

void GpsLogger::closePositions() { closeLog(kPositionAlias); }

void GpsLogger::closeMarkers() { closeLog(kMarkerAlias); }

}  // namespace zentrav
