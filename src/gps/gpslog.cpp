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

bool sameStructure(const DbfFile& file, const std::vector<FieldSpec>& fields) {
    const std::vector<FieldInfo>& have = file.fields();
    if (have.size() != fields.size()) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldInfo& h = have[i];
        const FieldSpec& f = fields[i];
        if (upperLatin1(h.name) != f.name || h.type != f.type || h.length != f.length ||
            (f.type == 'N' && h.decimals != f.decimals))
            return false;
    }
    return true;
}

// Steps 1 and 2 of both logs: the file created when missing, then opened under the alias unless
// it is open already. A file of another structure is closed again, untouched, and refused.
void openLog(const std::string& folder, const std::string& fileName, const std::string& alias,
             const std::vector<FieldSpec>& fields, const std::string& what, const char* operation) {
    const std::string path = folder + fileName;
    if (!fileExists(path)) createTable(path, fields);
    if (isAliasOpen(alias)) return;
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

// "gps.dbf": header 258 bytes, records of 49.
//   no.  field  type  length  decimals  record bytes  value
//   1    FECHA  D     8       0         1-8           date read from cDate
//   2    HORA   C     8       0         9-16          cTime
//   3    LAT    N     10      6         17-26         nLat
//   4    LON    N     10      6         27-36         nLong
//   5    SAT    N     1       0         37            numeric value of cSats
//   6    ALT    N     5       0         38-42         numeric value of cAlt
//   7    VEL    N     6       2         43-48         numeric value of cSpeed
const std::vector<FieldSpec>& gpsLogFields() {
    static const std::vector<FieldSpec> fields = {
        {"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6},
        {"SAT", 'N', 1, 0},   {"ALT", 'N', 5, 0},  {"VEL", 'N', 6, 2},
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

// A number too wide for its field (ten satellites, a longitude west of 99.999999) is written by
// the table with fewer decimals, or left blank when even its whole part does not fit.
void LOGDBF(TGps& gps) {
    openLog(folderOf(gps), "gps.dbf", "GPS", gpsLogFields(), "de posiciones GPS", "LOGDBF");
    if (!gps.cDate) return;
    appendBlank("GPS");
    replaceField("GPS", "FECHA", receiverDate(*gps.cDate));
    replaceField("GPS", "HORA", textOf(gps.cTime));
    replaceField("GPS", "LON", Number::computed(gps.nLong));
    replaceField("GPS", "LAT", Number::computed(gps.nLat));
    replaceField("GPS", "SAT", numberOf(gps.cSats));
    replaceField("GPS", "ALT", numberOf(gps.cAlt));
    replaceField("GPS", "VEL", numberOf(gps.cSpeed));
}

void logMarker(TGps& gps, std::string_view text1, std::string_view text2, std::string_view text3) {
    openLog(folderOf(gps), "marker.dbf", "MARKER", markerLogFields(), "de marcas", "ADDMARKER");
    if (!gps.cDate) return;
    appendBlank("MARKER");
    replaceField("MARKER", "FECHA", receiverDate(*gps.cDate));
    replaceField("MARKER", "HORA", textOf(gps.cTime));
    replaceField("MARKER", "LON", Number::computed(gps.nLong));
    replaceField("MARKER", "LAT", Number::computed(gps.nLat));
    replaceField("MARKER", "TXT1", std::string(text1));
    replaceField("MARKER", "TXT2", std::string(text2));
    replaceField("MARKER", "TXT3", std::string(text3));
}

}  // namespace zentrav
