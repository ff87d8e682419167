#include "track/export.h"

#include <cstdio>

#include "core/date.h"
#include "core/number.h"
#include "core/text.h"
#include "table/dbf.h"

namespace zentrav {

namespace {

constexpr double kKmhPerMetrePerSecond = 3.6;

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// UTF-8 text in XML character data or an attribute. Control characters have no place in XML 1.0
// and become blanks.
void putXml(ByteSink& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&': out.put("&amp;"); break;
        case '<': out.put("&lt;"); break;
        case '>': out.put("&gt;"); break;
        case '"': out.put("&quot;"); break;
        case '\'': out.put("&apos;"); break;
        default: out.put(static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? ' ' : c);
        }
    }
}

// UTF-8 text as a JSON string.
void putJsonString(ByteSink& out, std::string_view text) {
    out.put('"');
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"') out.put("\\\"");
        else if (c == '\\') out.put("\\\\");
        else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out.put(esc);
        } else out.put(c);
    }
    out.put('"');
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Both files keep every point of the table: a segment holds a point at least. RFC 7946 asks two
// positions of a LineString, so a segment of one point gives its position twice there.
struct Segment {
    std::uint32_t firstRecno = 0;
    std::uint64_t points = 0;
};

// ---- GPX 1.1 -------------------------------------------------------------------------------
//   <wpt lat="48.117300" lon="11.516667"><time>1994-03-23T12:35:19Z</time><name>Fuente</name></wpt>
//   <trk><name>gps</name><trkseg>
//     <trkpt lat="48.117300" lon="11.516667"><ele>545</ele><time>1994-03-23T12:35:19Z</time><sat>8</sat></trkpt>

// The schema's longitude runs from -180 up to, not including, 180: the same meridian by its other name.
std::string_view gpxLongitude(const TrackPoint& p) { return p.lon == 180 ? std::string_view("-180") : p.lonText; }

void putGpxPosition(ByteSink& out, const char* element, const TrackPoint& p) {
    out.put(element);
    out.put(" lat=\"");
    out.put(p.latText);
    out.put("\" lon=\"");
    out.put(gpxLongitude(p));
    out.put("\">");
}

void writeGpx(TrackLog& log, const std::vector<Marker>& markers, double gap, ByteSink& out, ExportSummary& s) {
    out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"Zentrav\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n");
    for (const Marker& m : markers) {
        putGpxPosition(out, " <wpt", m.point);
        if (m.point.time) {
            out.put("<time>");
            out.put(m.point.timeText);
            out.put("</time>");
        }
        if (!m.name.empty()) {
            out.put("<name>");
            putXml(out, m.name);
            out.put("</name>");
        }
        out.put("</wpt>\n");
    }
    SegmentSplitter splitter(gap);
    TrackPoint p;
    log.seek(1);
    while (log.next(p)) {
        if (splitter.startsSegment(p)) {
            if (s.segments == 0) {
                out.put(" <trk><name>");
                putXml(out, toUtf8(log.name()));
                out.put("</name>\n");
            } else {
                out.put("  </trkseg>\n");
            }
            out.put("  <trkseg>\n");
            ++s.segments;
        }
        putGpxPosition(out, "   <trkpt", p);
        if (p.altitude) {
            out.put("<ele>");
            out.put(p.altitudeText);
            out.put("</ele>");
        }
        if (p.time) {
            out.put("<time>");
            out.put(p.timeText);
            out.put("</time>");
        }
        if (p.satellites && *p.satellites >= 0) {
            out.put("<sat>");
            out.put(std::to_string(*p.satellites));
            out.put("</sat>");
        }
        out.put("</trkpt>\n");
        ++s.points;
    }
    if (s.segments > 0) out.put("  </trkseg>\n </trk>\n");
    out.put("</gpx>\n");
}

// ---- KML 2.2 -------------------------------------------------------------------------------
// A gx:Track lists its times, then its coordinates, then each array of extra values: every list is
// read from the table in turn, segment by segment.
//   <gx:Track><when>1994-03-23T12:35:19Z</when><gx:coord>11.516667 48.117300 545</gx:coord>
//     <ExtendedData><SchemaData schemaUrl="#trackdata"><gx:SimpleArrayData name="speed">
//     <gx:value>11.511</gx:value></gx:SimpleArrayData></SchemaData></ExtendedData></gx:Track>

enum class KmlList { When, Coord, Speed, Satellites };

struct KmlPass {
    std::uint32_t nextSegment = 0;  // the record of the next segment's first point, or past the end
    std::uint64_t points = 0;
};

// Writes one list of the segment whose first point is the record firstRecno.
KmlPass writeKmlList(TrackLog& log, std::uint32_t firstRecno, KmlList list, double gap, ByteSink& out) {
    SegmentSplitter splitter(gap);
    TrackPoint p;
    KmlPass pass;
    log.seek(firstRecno);
    for (;;) {
        if (!log.next(p)) {
            pass.nextSegment = log.nextRecno();
            return pass;
        }
        if (splitter.startsSegment(p) && pass.points > 0) {
            pass.nextSegment = p.recno;
            return pass;
        }
        ++pass.points;
        switch (list) {
        case KmlList::When:
            out.put("<when>");
            out.put(p.timeText);
            out.put("</when>\n");
            break;
        case KmlList::Coord:
            out.put("<gx:coord>");
            out.put(p.lonText);
            out.put(' ');
            out.put(p.latText);
            if (p.altitude) {
                out.put(' ');
                out.put(p.altitudeText);
            }
            out.put("</gx:coord>\n");
            break;
        case KmlList::Speed:
            out.put("<gx:value>");
            if (p.speedKmh) out.put(fixed(*p.speedKmh / kKmhPerMetrePerSecond, 3));
            out.put("</gx:value>\n");
            break;
        case KmlList::Satellites:
            out.put("<gx:value>");
            if (p.satellites) out.put(std::to_string(*p.satellites));
            out.put("</gx:value>\n");
            break;
        }
    }
}

void writeKml(TrackLog& log, const std::vector<Marker>& markers, double gap, ByteSink& out, ExportSummary& s) {
    const bool extra = log.hasSpeed() || log.hasSatellites();
    out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
            "<Document>\n<name>");
    putXml(out, toUtf8(log.name()));
    out.put("</name>\n<Style id=\"track\"><LineStyle><color>ff2828d6</color><width>3</width></LineStyle></Style>\n");
    if (extra) {
        out.put("<Schema id=\"trackdata\">\n");
        if (log.hasSpeed())
            out.put("<gx:SimpleArrayField name=\"speed\" type=\"float\"><displayName>Speed (m/s)</displayName>"
                    "</gx:SimpleArrayField>\n");
        if (log.hasSatellites())
            out.put("<gx:SimpleArrayField name=\"satellites\" type=\"int\"><displayName>Satellites</displayName>"
                    "</gx:SimpleArrayField>\n");
        out.put("</Schema>\n");
    }
    for (const Marker& m : markers) {
        out.put("<Placemark>");
        if (!m.name.empty()) {
            out.put("<name>");
            putXml(out, m.name);
            out.put("</name>");
        }
        if (m.point.time) {
            out.put("<TimeStamp><when>");
            out.put(m.point.timeText);
            out.put("</when></TimeStamp>");
        }
        out.put("<Point><coordinates>");
        out.put(m.point.lonText);
        out.put(',');
        out.put(m.point.latText);
        out.put("</coordinates></Point></Placemark>\n");
    }

    // Records left out are counted on the way to the first point and by the list of times, which
    // reads each segment and what follows it up to the next segment's first point.
    TrackPoint p;
    log.seek(1);
    const bool any = log.next(p);
    s.leftOut = log.leftOut();
    s.deleted = log.deleted();
    if (!any) {
        out.put("</Document>\n</kml>\n");
        return;
    }
    out.put("<Placemark><name>");
    putXml(out, toUtf8(log.name()));
    out.put("</name><styleUrl>#track</styleUrl>\n<gx:MultiTrack><gx:interpolate>0</gx:interpolate>\n");
    const char* mode = log.hasAltitude() ? "absolute" : "clampToGround";
    std::uint32_t start = p.recno;
    while (start <= log.file().recordCount()) {
        out.put("<gx:Track><altitudeMode>");
        out.put(mode);
        out.put("</altitudeMode>\n");
        const KmlPass times = writeKmlList(log, start, KmlList::When, gap, out);
        s.points += times.points;
        s.leftOut += log.leftOut();
        s.deleted += log.deleted();
        writeKmlList(log, start, KmlList::Coord, gap, out);
        if (extra) {
            out.put("<ExtendedData><SchemaData schemaUrl=\"#trackdata\">\n");
            if (log.hasSpeed()) {
                out.put("<gx:SimpleArrayData name=\"speed\">\n");
                writeKmlList(log, start, KmlList::Speed, gap, out);
                out.put("</gx:SimpleArrayData>\n");
            }
            if (log.hasSatellites()) {
                out.put("<gx:SimpleArrayData name=\"satellites\">\n");
                writeKmlList(log, start, KmlList::Satellites, gap, out);
                out.put("</gx:SimpleArrayData>\n");
            }
            out.put("</SchemaData></ExtendedData>\n");
        }
        out.put("</gx:Track>\n");
        ++s.segments;
        start = times.nextSegment;
    }
    out.put("</gx:MultiTrack></Placemark>\n</Document>\n</kml>\n");
}

// ---- GeoJSON (RFC 7946) --------------------------------------------------------------------
//   {"type":"Feature","geometry":{"type":"LineString","coordinates":[[11.516667,48.117300,545],...]},
//    "properties":{"name":"gps","coordTimes":["1994-03-23T12:35:19Z",...]}}

void putJsonPosition(ByteSink& out, const TrackPoint& p, bool altitude) {
    out.put('[');
    out.put(p.lonText);
    out.put(',');
    out.put(p.latText);
    if (altitude && p.altitude) {
        out.put(',');
        out.put(p.altitudeText);
    }
    out.put(']');
}

void putJsonTime(ByteSink& out, const TrackPoint& p) {
    if (p.time) putJsonString(out, p.timeText);
    else out.put("null");
}

// One pass over the track writing, per segment, an array of positions or of times.
void writeGeoJsonArrays(TrackLog& log, double gap, bool multi, bool times, ByteSink& out) {
    SegmentSplitter splitter(gap);
    TrackPoint p, last;
    std::uint64_t inSegment = 0;
    const auto put = [&](const TrackPoint& q) {
        if (times) putJsonTime(out, q);
        else putJsonPosition(out, q, true);
    };
    const auto closeSegment = [&] {
        if (inSegment == 1) {
            out.put(',');
            put(last);
        }
        out.put(']');
    };
    log.seek(1);
    out.put(multi ? "[" : "");
    while (log.next(p)) {
        if (splitter.startsSegment(p)) {
            if (inSegment > 0) {
                closeSegment();
                out.put(",\n");
            }
            out.put('[');
            inSegment = 0;
        } else {
            out.put(',');
        }
        put(p);
        ++inSegment;
        last = p;
    }
    if (inSegment > 0) closeSegment();
    out.put(multi ? "]" : "");
}

void writeGeoJson(TrackLog& log, const std::vector<Marker>& markers, double gap, ByteSink& out, ExportSummary& s) {
    out.put("{\"type\":\"FeatureCollection\",\"features\":[");
    bool first = true;
    for (const Marker& m : markers) {
        out.put(first ? "\n" : ",\n");
        first = false;
        out.put("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":");
        putJsonPosition(out, m.point, false);
        out.put("},\"properties\":{\"name\":");
        putJsonString(out, m.name);
        out.put(",\"time\":");
        putJsonTime(out, m.point);
        out.put("}}");
    }

    // The first pass tells a LineString from a MultiLineString, and counts.
    SegmentSplitter splitter(gap);
    TrackPoint p;
    log.seek(1);
    while (log.next(p)) {
        ++s.points;
        if (splitter.startsSegment(p)) ++s.segments;
    }
    s.leftOut = log.leftOut();
    s.deleted = log.deleted();
    if (s.points > 0) {
        const bool multi = s.segments > 1;
        out.put(first ? "\n" : ",\n");
        out.put(multi ? "{\"type\":\"Feature\",\"geometry\":{\"type\":\"MultiLineString\",\"coordinates\":"
                      : "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":");
        writeGeoJsonArrays(log, gap, multi, false, out);
        out.put("},\n\"properties\":{\"name\":");
        putJsonString(out, toUtf8(log.name()));
        out.put(",\"coordTimes\":");
        writeGeoJsonArrays(log, gap, multi, true, out);
        out.put("}}");
    }
    out.put("\n]}\n");
}

// ---- CSV (RFC 4180) ------------------------------------------------------------------------
//   FECHA,HORA,LAT,LON,SAT,ALT,VEL
//   1994-03-23,12:35:19,48.117300,11.516667,8,545,41.44

void putCsvText(ByteSink& out, const std::string& utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
        out.put(utf8);
        return;
    }
    out.put('"');
    for (const char c : utf8) {
        if (c == '"') out.put('"');
        out.put(c);
    }
    out.put('"');
}

void putCsvField(ByteSink& out, const DbfFile& file, const std::string& record, int i) {
    if (file.isNull(record, i)) return;
    const FieldInfo& f = file.fields()[static_cast<std::size_t>(i)];
    const std::string_view raw = file.rawField(record, i);
    switch (f.type) {
    case 'N':
    case 'F': {
        const std::string text = ALLTRIM(raw);
        if (!text.empty() && text.find('*') == std::string::npos) out.put(text);
        return;
    }
    case 'D': {
        const Date d = STOD(raw);
        if (d.empty()) return;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
        out.put(buf);
        return;
    }
    case 'C': putCsvText(out, toUtf8(RTRIM(raw))); return;
    default: putCsvText(out, toUtf8(valueText(file.fieldValue(record, i))));
    }
}

void writeCsv(TrackLog& log, double, ByteSink& out, ExportSummary& s) {
    const DbfFile& file = log.file();
    std::vector<int> columns;
    for (std::size_t i = 0; i < file.fields().size(); ++i)
        if (!file.fields()[i].isSystem()) columns.push_back(static_cast<int>(i));
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k) out.put(',');
        putCsvText(out, toUtf8(file.fields()[static_cast<std::size_t>(columns[k])].name));
    }
    out.put("\r\n");
    TrackPoint p;
    log.seek(1);
    while (log.next(p)) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k) out.put(',');
            putCsvField(out, file, log.record(), columns[k]);
        }
        out.put("\r\n");
        ++s.points;
    }
}

}  // namespace

std::optional<TrackFormat> trackFormatNamed(std::string_view name) {
    if (name == "gpx") return TrackFormat::Gpx;
    if (name == "kml") return TrackFormat::Kml;
    if (name == "geojson") return TrackFormat::GeoJson;
    if (name == "csv") return TrackFormat::Csv;
    return std::nullopt;
}

std::optional<TrackFormat> trackFormatOfFile(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
    const std::string ext = lowerAscii(path.substr(dot + 1));
    if (ext == "json") return TrackFormat::GeoJson;
    return trackFormatNamed(ext);
}

bool SegmentSplitter::startsSegment(const TrackPoint& p) {
    bool starts = first_;
    first_ = false;
    if (p.time) {
        if (timed_ && (*p.time < last_ || static_cast<double>(*p.time - last_) > gap_)) starts = true;
        timed_ = true;
        last_ = *p.time;
    }
    return starts;
}

ExportSummary exportTrack(TrackLog& log, const std::vector<Marker>& markers, TrackFormat format, double gap,
                          ByteSink& out) {
    ExportSummary s;
    switch (format) {
    case TrackFormat::Gpx: writeGpx(log, markers, gap, out, s); break;
    case TrackFormat::Kml: writeKml(log, markers, gap, out, s); break;
    case TrackFormat::GeoJson: writeGeoJson(log, markers, gap, out, s); break;
    case TrackFormat::Csv: writeCsv(log, gap, out, s); break;
    }
    if (format == TrackFormat::Gpx || format == TrackFormat::Csv) {
        s.leftOut = log.leftOut();
        s.deleted = log.deleted();
    }
    if (format != TrackFormat::Csv) s.waypoints = markers.size();
    out.flush();
    return s;
}

}  // namespace zentrav
