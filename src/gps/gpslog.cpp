#include "gps/gpslog.h"

#include "core/date.h"
#include "core/error.h"
#include "core/text.h"
#include "gps/tgps.h"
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

std::string folderOf(const TGps& gps) {
    const std::string& folder = gps.folder();
    if (folder.empty()) return programFolder();
    return folder.back() == '/' ? folder : folder + "/";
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
void LOGDBF(TGps& gps) {
    openLog(folderOf(gps), "gps.dbf", "GPS", gpsLogFields(), "de posiciones GPS", "LOGDBF");
    if (!gps.cDate) return;
    appendRecord("GPS", {{"FECHA", receiverDate(*gps.cDate)},
                         {"HORA", textOf(gps.cTime)},
                         {"LON", Number::computed(gps.nLong)},
                         {"LAT", Number::computed(gps.nLat)},
                         {"SAT", numberOf(gps.cSats)},
                         {"ALT", numberOf(gps.cAlt)},
                         {"VEL", numberOf(gps.cSpeed)}});
}

void logMarker(TGps& gps, std::string_view text1, std::string_view text2, std::string_view text3) {
    openLog(folderOf(gps), "marker.dbf", "MARKER", markerLogFields(), "de marcas", "ADDMARKER");
    if (!gps.cDate) return;
    appendRecord("MARKER", {{"FECHA", receiverDate(*gps.cDate)},
                            {"HORA", textOf(gps.cTime)},
                            {"LON", Number::computed(gps.nLong)},
                            {"LAT", Number::computed(gps.nLat)},
                            {"TXT1", std::string(text1)},
                            {"TXT2", std::string(text2)},
                            {"TXT3", std::string(text3)}});
}

}  // namespace zentrav
