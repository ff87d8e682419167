// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/export.h"

#include <algorithm>
#include <cstdio>

#include "core/date.h"
#include "core/number.h"
#include "core/text.h"
#include "table/codepage.h"
#include "table/dbf.h"
#include "track/markup.h"

namespace zentrav {

namespace {

constexpr double kKmhPerMetrePerSecond = 3.6;

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Through one buffer kept for the run: a GeoJSON export writes a time a point.
void putXml(ByteSink& out, std::string_view utf8) {
    thread_local std::string escaped;
    escaped.clear();
    appendXmlEscaped(escaped, utf8);
    out.put(escaped);
}

void putJsonString(ByteSink& out, std::string_view utf8) {
    thread_local std::string quoted;
    quoted.clear();
    appendJsonQuoted(quoted, utf8);
    out.put(quoted);
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Reads the whole log in record order, counting into the summary: onPoint(point, startsSegment)
// for each point.
template <class OnPoint>
void walkTrack(TrackLog& log, double gap, ExportSummary& s, OnPoint onPoint) {
    SegmentSplitter splitter(gap);
    TrackPoint p;
    log.seek(1);
    while (log.next(p)) {
        const bool starts = splitter.startsSegment(p);
        s.segments += starts;
        onPoint(p, starts);
        ++s.points;
    }
}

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
    walkTrack(log, gap, s, [&](const TrackPoint& p, bool startsSegment) {
        if (startsSegment) {
            if (s.segments == 1) {
                out.put(" <trk><name>");
                putXml(out, log.name());
                out.put("</name>\n");
            } else {
                out.put("  </trkseg>\n");
            }
            out.put("  <trkseg>\n");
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
    });
    if (s.segments > 0) out.put("  </trkseg>\n </trk>\n");
    out.put("</gpx>\n");
}

// ---- KML 2.2 -------------------------------------------------------------------------------
// A gx:Track lists its times, then its coordinates, then each array of extra values. The times go
// out as they are read; the other lists wait in temporary files until the segment ends.
//   <gx:Track><when>1994-03-23T12:35:19Z</when><gx:coord>11.516667 48.117300 545</gx:coord>
//     <ExtendedData><SchemaData schemaUrl="#trackdata"><gx:SimpleArrayData name="speed">
//     <gx:value>11.511</gx:value></gx:SimpleArrayData></SchemaData></ExtendedData></gx:Track>
// A gx:Track takes one <when> for each coordinate, a valid date-time: the points without a time
// cannot be in one. They go, each run of them in a segment, to a LineString of a second placemark
// of the same name after the track (a MultiGeometry of LineStrings for several runs):
//   <Placemark><name>gps</name><styleUrl>#track</styleUrl>
//   <LineString><altitudeMode>absolute</altitudeMode><coordinates>
//   11.516667,48.117300,545 ...</coordinates></LineString></Placemark>

void writeKmlHeader(const TrackLog& log, const std::vector<Marker>& markers, ByteSink& out) {
    out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
            "<Document>\n<name>");
    putXml(out, log.name());
    out.put("</name>\n<Style id=\"track\"><LineStyle><color>ff2828d6</color><width>3</width></LineStyle></Style>\n");
    if (log.hasSpeed() || log.hasSatellites()) {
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
}

class KmlLists {
public:
    explicit KmlLists(const TrackLog& log) : hasSpeed_(log.hasSpeed()), hasSatellites_(log.hasSatellites()) {}

    void add(const TrackPoint& p) {
        coords_.put("<gx:coord>");
        coords_.put(p.lonText);
        coords_.put(' ');
        coords_.put(p.latText);
        if (p.altitude) {
            coords_.put(' ');
            coords_.put(p.altitudeText);
        }
        coords_.put("</gx:coord>\n");
        if (hasSpeed_) {
            speeds_.put("<gx:value>");
            if (p.speedKmh) speeds_.put(fixed(*p.speedKmh / kKmhPerMetrePerSecond, 3));
            speeds_.put("</gx:value>\n");
        }
        if (hasSatellites_) {
            satellites_.put("<gx:value>");
            if (p.satellites) satellites_.put(std::to_string(*p.satellites));
            satellites_.put("</gx:value>\n");
        }
    }

    // The rest of a gx:Track after its times.
    void finishTrack(ByteSink& out) {
        coords_.moveTo(out);
        if (hasSpeed_ || hasSatellites_) {
            out.put("<ExtendedData><SchemaData schemaUrl=\"#trackdata\">\n");
            if (hasSpeed_) {
                out.put("<gx:SimpleArrayData name=\"speed\">\n");
                speeds_.moveTo(out);
                out.put("</gx:SimpleArrayData>\n");
            }
            if (hasSatellites_) {
                out.put("<gx:SimpleArrayData name=\"satellites\">\n");
                satellites_.moveTo(out);
                out.put("</gx:SimpleArrayData>\n");
            }
            out.put("</SchemaData></ExtendedData>\n");
        }
        out.put("</gx:Track>\n");
    }

private:
    bool hasSpeed_, hasSatellites_;
    SpillFile coords_, speeds_, satellites_;
};

// The runs of points without a time, each a LineString, kept in a temporary file until the track
// has been written. A run of one point gives its position twice: a LineString has two at least.
class KmlUntimed {
public:
    explicit KmlUntimed(const char* altitudeMode) : altitudeMode_(altitudeMode) {}

    void add(const TrackPoint& p) {
        std::string position = p.lonText + "," + p.latText;
        if (p.altitude) position += "," + p.altitudeText;
        if (inRun_++ == 0) {
            lines_.put("<LineString>");
            lines_.put(altitudeMode_);
            lines_.put("<coordinates>\n");
            first_ = position;
        }
        lines_.put(position);
        lines_.put('\n');
    }

    void endRun() {
        if (inRun_ == 0) return;
        if (inRun_ == 1) {
            lines_.put(first_);
            lines_.put('\n');
        }
        lines_.put("</coordinates></LineString>\n");
        inRun_ = 0;
        ++runs_;
    }

    void write(const std::string& name, ByteSink& out) {
        endRun();
        if (runs_ == 0) return;
        out.put("<Placemark><name>");
        putXml(out, name);
        out.put("</name><styleUrl>#track</styleUrl>\n");
        if (runs_ > 1) out.put("<MultiGeometry>\n");
        lines_.moveTo(out);
        if (runs_ > 1) out.put("</MultiGeometry>");
        out.put("</Placemark>\n");
    }

private:
    const char* altitudeMode_;
    SpillFile lines_;
    std::string first_;
    std::uint64_t inRun_ = 0;
    std::uint64_t runs_ = 0;
};

void writeKml(TrackLog& log, const std::vector<Marker>& markers, double gap, ByteSink& out, ExportSummary& s) {
    writeKmlHeader(log, markers, out);
    const char* altitudeMode =
        log.hasAltitude() ? "<altitudeMode>absolute</altitudeMode>" : "<altitudeMode>clampToGround</altitudeMode>";
    KmlLists lists(log);
    KmlUntimed untimed(altitudeMode);
    bool placemark = false;  // the track's placemark is open
    bool track = false;      // a gx:Track of the segment is open
    walkTrack(log, gap, s, [&](const TrackPoint& p, bool startsSegment) {
        if (startsSegment) {
            if (track) lists.finishTrack(out);
            track = false;
            untimed.endRun();
        }
        if (!p.time) {
            untimed.add(p);
            return;
        }
        untimed.endRun();
        if (!track) {
            if (!placemark) {
                out.put("<Placemark><name>");
                putXml(out, log.name());
                out.put("</name><styleUrl>#track</styleUrl>\n<gx:MultiTrack><gx:interpolate>0</gx:interpolate>\n");
                placemark = true;
            }
            out.put("<gx:Track>");
            out.put(altitudeMode);
            out.put("\n");
            track = true;
        }
        out.put("<when>");
        out.put(p.timeText);
        out.put("</when>\n");
        lists.add(p);
    });
    if (track) lists.finishTrack(out);
    if (placemark) out.put("</gx:MultiTrack></Placemark>\n");
    untimed.write(log.name(), out);
    out.put("</Document>\n</kml>\n");
}

// ---- GeoJSON (RFC 7946) --------------------------------------------------------------------
//   {"type":"Feature","geometry":{"type":"LineString","coordinates":[[11.516667,48.117300,545],...]},
//    "properties":{"name":"gps","coordTimes":["1994-03-23T12:35:19Z",...]}}
// The positions and the times wait in temporary files: whether the geometry is a LineString or a
// MultiLineString is known only at the end of the log.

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

// Per segment, an array of positions and one of times. RFC 7946 asks two positions of a
// LineString, so a segment of one point gives its position (and its time) twice.
class GeoJsonArrays {
public:
    void add(const TrackPoint& p, bool startsSegment) {
        if (startsSegment) {
            if (inSegment_ > 0) endSegment(",\n");
            positions_.put('[');
            times_.put('[');
            inSegment_ = 0;
        } else {
            positions_.put(',');
            times_.put(',');
        }
        if (inSegment_++ == 0) {
            StringSink position, time;
            putJsonPosition(position, p, true);
            putJsonTime(time, p);
            firstPosition_ = position.text();
            firstTime_ = time.text();
            positions_.put(firstPosition_);
            times_.put(firstTime_);
        } else {
            putJsonPosition(positions_, p, true);
            putJsonTime(times_, p);
        }
    }

    // Writes the arrays; one segment gives the arrays of a LineString, several those of a
    // MultiLineString.
    void finish(bool multi, const std::string& name, ByteSink& out) {
        endSegment("");
        out.put(multi ? "{\"type\":\"Feature\",\"geometry\":{\"type\":\"MultiLineString\",\"coordinates\":["
                      : "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":");
        positions_.moveTo(out);
        out.put(multi ? "]},\n\"properties\":{\"name\":" : "},\n\"properties\":{\"name\":");
        putJsonString(out, name);
        out.put(multi ? ",\"coordTimes\":[" : ",\"coordTimes\":");
        times_.moveTo(out);
        out.put(multi ? "]}}" : "}}");
    }

private:
    void endSegment(const char* separator) {
        if (inSegment_ == 1) {
            positions_.put(',');
            positions_.put(firstPosition_);
            times_.put(',');
            times_.put(firstTime_);
        }
        positions_.put(']');
        positions_.put(separator);
        times_.put(']');
        times_.put(separator);
    }

    SpillFile positions_, times_;
    std::uint64_t inSegment_ = 0;
    std::string firstPosition_, firstTime_;
};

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
    GeoJsonArrays arrays;
    walkTrack(log, gap, s, [&](const TrackPoint& p, bool startsSegment) { arrays.add(p, startsSegment); });
    if (s.points > 0) {
        out.put(first ? "\n" : ",\n");
        arrays.finish(s.segments > 1, log.name(), out);
    }
    out.put("\n]}\n");
}

// ---- CSV (RFC 4180) ------------------------------------------------------------------------
//   FECHA,HORA,LAT,LON,SAT,ALT,VEL
//   1994-03-23,12:35:19,48.117300,11.516667,8,545,41.44

// Digits, signs and points: what a numeric field holds when no other writer left something else.
bool isNumberText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; });
}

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
        // As stored: digits as they are; anything else a writer left there is text of the table's
        // code page, and goes out as UTF-8 like every other text.
        const std::string text = ALLTRIM(raw);
        if (text.empty() || text.find('*') != std::string::npos) return;
        if (isNumberText(text)) out.put(text);  // the same in every code page, UTF-8 and needs no quotes
        else putCsvText(out, toUtf8(toProgramText(file.codePage(), text)));
        return;
    }
    case 'D':
        // YYYYMMDD as YYYY-MM-DD, when it is a date.
        if (STOD(raw).empty()) return;
        out.put(raw.substr(0, 4));
        out.put('-');
        out.put(raw.substr(4, 2));
        out.put('-');
        out.put(raw.substr(6, 2));
        return;
    case 'C':
        // From the table's code page; in the program's own (the logs') the stored bytes are the text.
        putCsvText(out, toUtf8(file.codePage() == CodePage::Windows1252 ? RTRIM(raw) : RTRIM(file.fieldValue(record, i).text())));
        return;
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
    s.leftOut = log.leftOut();
    s.deleted = log.deleted();
    s.unfit = log.unfit();
    if (format != TrackFormat::Csv) s.waypoints = markers.size();
    out.flush();
    return s;
}

}  // namespace zentrav
