// SPDX-License-Identifier: GPL-3.0-or-later
// The exports, text for text on a small log, and the rules they share: segments, formats by name,
// the file that appears whole or not at all.
#include "track/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/error.h"
#include "support/tempdir.h"
#include "track/logtable.h"

namespace zentrav {
namespace {

using test::gpsRecord;

// Two fixes half a minute apart, then one nine and a half minutes later (a segment of its own, of
// one point), then a record without a position; a marker whose name needs escaping.
struct SmallLog {
    // The temporary directory lives as long as the fixture, so gps.dbf and marker.dbf stay on disk
    // for every export a test makes from it.
    test::TempDir dir;
    std::vector<Marker> markers;
    SmallLog() {
        test::writeTable(dir.file("gps.dbf"), test::gpsFields(),
                         {gpsRecord("20240518", "08:00:00", "39.986400", "-0.051300", "7", "12", "0.00"),
                          gpsRecord("20240518", "08:00:30", "39.988125", "-0.046715", "", "15", "52.17"),
                          gpsRecord("20240518", "08:10:00", "40.001000", "0.000500", "9", "", "36.00"),
                          gpsRecord("20240518", "08:10:30", "", "0.000500", "9", "", "36.00")});
        test::writeTable(dir.file("marker.dbf"), test::markerFields(),
                         {test::markerRecord("20240518", "08:05:00", "40.000000", "0.010000", "Fuente & \"km 3\"",
                                             "<norte>")});
        std::uint32_t leftOut = 0;
        // readMarkers reports in leftOut how many marker records it dropped; the fixture's one
        // marker has a position, and the count is not checked here.
        markers = readMarkers(dir.file("marker.dbf"), leftOut);
    }
    // Each call opens its own TrackLog, so every export reads the position table from its first
    // record, and it overwrites the caller's summary. CSV is given no markers, which is why its
    // case expects no waypoints; `gap` sets where segments split.
    std::string exported(TrackFormat format, ExportSummary& summary, double gap = kDefaultSplitGapSeconds) {
        TrackLog log(dir.file("gps.dbf"));
        StringSink out;
        summary = exportTrack(log, format == TrackFormat::Csv ? std::vector<Marker>{} : markers, format, gap, out);
        return out.text();
    }
};

// The 570 seconds from 08:00:30 to 08:10:00 exceed the default gap, so the third fix opens a
// second trkseg, and the record without a latitude appears nowhere. A blank SAT drops the sat
// element and a blank ALT drops the ele element. The marker's two texts are joined with " - "
// before &, ", < and > are escaped.
const char* const kGpx = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="Zentrav" xmlns="http://www.topografix.com/GPX/1/1" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd">
 <wpt lat="40.000000" lon="0.010000"><time>2024-05-18T08:05:00Z</time><name>Fuente &amp; &quot;km 3&quot; - &lt;norte&gt;</name></wpt>
 <trk><name>gps</name>
  <trkseg>
   <trkpt lat="39.986400" lon="-0.051300"><ele>12</ele><time>2024-05-18T08:00:00Z</time><sat>7</sat></trkpt>
   <trkpt lat="39.988125" lon="-0.046715"><ele>15</ele><time>2024-05-18T08:00:30Z</time></trkpt>
  </trkseg>
  <trkseg>
   <trkpt lat="40.001000" lon="0.000500"><time>2024-05-18T08:10:00Z</time><sat>9</sat></trkpt>
  </trkseg>
 </trk>
</gpx>
)";

// Speeds go out in metres per second, the logged km/h divided by 3.6: 52.17 / 3.6 = 14.4917,
// printed 14.492, and 36.00 / 3.6 = 10.000. Each segment is a gx:Track whose when, gx:coord and
// per-point values run in the same order. A blank ALT leaves the coordinate at longitude and
// latitude, and a blank SAT leaves an empty gx:value so that the arrays stay aligned.
const char* const kKml = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">
<Document>
<name>gps</name>
<Style id="track"><LineStyle><color>ff2828d6</color><width>3</width></LineStyle></Style>
<Schema id="trackdata">
<gx:SimpleArrayField name="speed" type="float"><displayName>Speed (m/s)</displayName></gx:SimpleArrayField>
<gx:SimpleArrayField name="satellites" type="int"><displayName>Satellites</displayName></gx:SimpleArrayField>
</Schema>
<Placemark><name>Fuente &amp; &quot;km 3&quot; - &lt;norte&gt;</name><TimeStamp><when>2024-05-18T08:05:00Z</when></TimeStamp><Point><coordinates>0.010000,40.000000</coordinates></Point></Placemark>
<Placemark><name>gps</name><styleUrl>#track</styleUrl>
<gx:MultiTrack><gx:interpolate>0</gx:interpolate>
<gx:Track><altitudeMode>absolute</altitudeMode>
<when>2024-05-18T08:00:00Z</when>
<when>2024-05-18T08:00:30Z</when>
<gx:coord>-0.051300 39.986400 12</gx:coord>
<gx:coord>-0.046715 39.988125 15</gx:coord>
<ExtendedData><SchemaData schemaUrl="#trackdata">
<gx:SimpleArrayData name="speed">
<gx:value>0.000</gx:value>
<gx:value>14.492</gx:value>
</gx:SimpleArrayData>
<gx:SimpleArrayData name="satellites">
<gx:value>7</gx:value>
<gx:value></gx:value>
</gx:SimpleArrayData>
</SchemaData></ExtendedData>
</gx:Track>
<gx:Track><altitudeMode>absolute</altitudeMode>
<when>2024-05-18T08:10:00Z</when>
<gx:coord>0.000500 40.001000</gx:coord>
<ExtendedData><SchemaData schemaUrl="#trackdata">
<gx:SimpleArrayData name="speed">
<gx:value>10.000</gx:value>
</gx:SimpleArrayData>
<gx:SimpleArrayData name="satellites">
<gx:value>9</gx:value>
</gx:SimpleArrayData>
</SchemaData></ExtendedData>
</gx:Track>
</gx:MultiTrack></Placemark>
</Document>
</kml>
)";

// The one-point segment repeats its position and its time, since each line of a MultiLineString
// needs two positions. Coordinates are longitude, latitude and, when ALT is not blank, altitude.
// JSON escapes only the quotes in the marker's name, leaving & and the angle brackets as they are.
const char* const kGeoJson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","geometry":{"type":"Point","coordinates":[0.010000,40.000000]},"properties":{"name":"Fuente & \"km 3\" - <norte>","time":"2024-05-18T08:05:00Z"}},
{"type":"Feature","geometry":{"type":"MultiLineString","coordinates":[[[-0.051300,39.986400,12],[-0.046715,39.988125,15]],
[[0.000500,40.001000],[0.000500,40.001000]]]},
"properties":{"name":"gps","coordTimes":[["2024-05-18T08:00:00Z","2024-05-18T08:00:30Z"],
["2024-05-18T08:10:00Z","2024-05-18T08:10:00Z"]]}}
]}
)";

TEST(Export, EachFormatTextForText) {
    // CSV keeps the table's own field names, rewrites the date 20240518 as 2024-05-18 and ends
    // lines with CR LF. It leaves blank fields empty, keeps the speed in the stored km/h, and
    // still drops the record without a latitude.
    const char* const csv = "FECHA,HORA,LAT,LON,SAT,ALT,VEL\r\n"
                            "2024-05-18,08:00:00,39.986400,-0.051300,7,12,0.00\r\n"
                            "2024-05-18,08:00:30,39.988125,-0.046715,,15,52.17\r\n"
                            "2024-05-18,08:10:00,40.001000,0.000500,9,,36.00\r\n";
    // For each format, the exact text and the segment and waypoint counts; CSV counts neither.
    const struct {
        const char* name;
        TrackFormat format;
        const char* text;
        std::uint64_t segments, waypoints;
    } cases[] = {
        {"GPX", TrackFormat::Gpx, kGpx, 2, 1},
        {"KML", TrackFormat::Kml, kKml, 2, 1},
        {"GeoJSON", TrackFormat::GeoJson, kGeoJson, 2, 1},
        {"CSV", TrackFormat::Csv, csv, 0, 0},
    };
    // One fixture serves all four formats; since exported opens the log anew each time, the order
    // of the cases does not matter.
    SmallLog small;
    for (const auto& c : cases) {
        ExportSummary s;
        EXPECT_EQ(small.exported(c.format, s), c.text) << c.name;
        // Every format writes the same three fixes and leaves out the one record lacking a
        // latitude.
        EXPECT_EQ(s.points, 3u) << c.name;
        EXPECT_EQ(s.segments, c.segments) << c.name;
        EXPECT_EQ(s.waypoints, c.waypoints) << c.name;
        EXPECT_EQ(s.leftOut, 1u) << c.name;
    }
}

// Without a gap every format has one segment: GeoJSON a LineString, GPX one trkseg.
TEST(Export, OneSegmentWithALongerSplitGap) {
    SmallLog small;
    ExportSummary s;
    // A gap of 600 seconds is at least the 570 between the second and third fixes, so all three
    // stay in one segment.
    const std::string geojson = small.exported(TrackFormat::GeoJson, s, 600);
    EXPECT_EQ(s.segments, 1u);
    // A single segment is written as a LineString rather than a MultiLineString, and the third
    // fix, no longer alone, is no longer doubled.
    EXPECT_NE(geojson.find(R"("geometry":{"type":"LineString","coordinates":[[-0.051300,39.986400,12],)"
                           R"([-0.046715,39.988125,15],[0.000500,40.001000]]})"),
              std::string::npos)
        << geojson;
    // coordTimes becomes one flat array, matching the single line.
    EXPECT_NE(geojson.find(R"("coordTimes":["2024-05-18T08:00:00Z","2024-05-18T08:00:30Z","2024-05-18T08:10:00Z"]})"),
              std::string::npos)
        << geojson;
    // The second export overwrites s.
    const std::string gpx = small.exported(TrackFormat::Gpx, s, 600);
    EXPECT_EQ(s.segments, 1u);
    // find and rfind meet only when "<trkseg>" occurs at most once in the text.
    EXPECT_EQ(gpx.find("<trkseg>"), gpx.rfind("<trkseg>")) << gpx;
}

TEST(Export, SegmentsStartAtGapsAndStepsBack) {
    // The first point always starts a segment. A later point starts one when its time is more than
    // `gap` after the previous time, or earlier than it: 601 is 301 after 300, 50 steps back from
    // 100, and then 60 is only 10 after 50. Points without a time never start one, while 600 is
    // 400 after 200. With a gap of 0, any later second splits and a repeated second continues.
    const struct {
        const char* name;
        double gap;
        std::vector<std::optional<std::int64_t>> times;
        std::vector<bool> starts;
    } cases[] = {
        {"steady", 300, {0, 1, 2}, {true, false, false}},
        {"a gap of exactly the limit continues", 300, {0, 300, 601}, {true, false, true}},
        {"a step back in time", 300, {100, 50, 60}, {true, true, false}},
        {"points without a time continue", 300, {0, std::nullopt, 200, std::nullopt, 600}, {true, false, false, false, true}},
        {"no times at all", 300, {std::nullopt, std::nullopt}, {true, false}},
        {"a gap of 0 splits at every new second", 0, {0, 0, 1, 1}, {true, false, true, false}},
    };
    for (const auto& c : cases) {
        // The splitter keeps state between calls, so each case gets a fresh one and feeds it its
        // points in order.
        SegmentSplitter splitter(c.gap);
        std::vector<bool> starts;
        for (const auto& t : c.times) {
            // Only the time is set; these cases rest on times alone.
            TrackPoint p;
            p.time = t;
            starts.push_back(splitter.startsSegment(p));
        }
        EXPECT_EQ(starts, c.starts) << c.name;
    }
}

TEST(Export, FormatsByNameAndByFile) {
    // The format comes from the extension after the last dot of the file name itself, in any
    // letter case. "/tmp/x.y/TRIP.KML" is KML, while "./folder.gpx/trip" has none, because its dot
    // belongs to a folder. Both .geojson and .json mean GeoJSON.
    const struct {
        const char* file;
        std::optional<TrackFormat> format;
    } cases[] = {
        {"trip.gpx", TrackFormat::Gpx},          {"/tmp/x.y/TRIP.KML", TrackFormat::Kml},
        {"trip.geojson", TrackFormat::GeoJson}, {"trip.json", TrackFormat::GeoJson},
        {"trip.Csv", TrackFormat::Csv},          {"trip.txt", std::nullopt},
        {"trip", std::nullopt},                  {"./folder.gpx/trip", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(trackFormatOfFile(c.file), c.format) << c.file;
    // Lookup by name is case-sensitive: "geojson" is known, "GPX" is not.
    EXPECT_EQ(trackFormatNamed("geojson"), TrackFormat::GeoJson);
    EXPECT_EQ(trackFormatNamed("GPX"), std::nullopt);
}

// GPX longitudes run from -180 up to, not including, 180.
TEST(Export, TheAntimeridianInGpx) {
    test::TempDir dir;
    // One fix on longitude 180; SAT, ALT and VEL take gpsRecord's defaults.
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(), {gpsRecord("20240518", "08:00:00", "-16.500000", "180.000000")});
    TrackLog log(dir.file("gps.dbf"));
    StringSink out;
    exportTrack(log, {}, TrackFormat::Gpx, kDefaultSplitGapSeconds, out);
    // 180 is written as -180, the same meridian, and as a bare integer rather than with six
    // decimals.
    EXPECT_NE(out.text().find(R"(<trkpt lat="-16.500000" lon="-180">)"), std::string::npos) << out.text();
}

// Points without a time cannot be in a gx:Track (a valid date-time for every coordinate): each
// run of them in a segment is a LineString of a second placemark; a run of one point gives its
// position twice, as a LineString has two.
TEST(Export, KmlPointsWithoutATime) {
    // Records 2, 3 and 5 lack a date, a time or both, so none of them has a time. Records 2 and 3
    // lie between the timed fixes 1 and 4 and form one run. Record 5 follows 08:00:30 and, having
    // no time, stays in the first segment, while record 6 opens the second segment 570 seconds
    // later.
    test::TempDir dir;
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(),
                     {gpsRecord("20240518", "08:00:00", "39.986400", "-0.051300", "7", "12", "0.00"),
                      gpsRecord("20240518", "", "39.987000", "-0.050000", "7", "13", "1.00"),
                      gpsRecord("", "08:00:20", "39.987500", "-0.049000", "7", "", "2.00"),
                      gpsRecord("20240518", "08:00:30", "39.988125", "-0.046715", "8", "15", "52.17"),
                      gpsRecord("", "", "40.000000", "0.000000", "9", "20", "3.00"),
                      gpsRecord("20240518", "08:10:00", "40.001000", "0.000500", "9", "", "36.00")});
    TrackLog log(dir.file("gps.dbf"));
    StringSink out;
    // Untimed points still count among the six points; they leave the gx:Track and go to the
    // placemark below.
    const ExportSummary s = exportTrack(log, {}, TrackFormat::Kml, kDefaultSplitGapSeconds, out);
    EXPECT_EQ(s.points, 6u);
    EXPECT_EQ(s.segments, 2u);
    const std::string kml = out.text();
    // No markers are exported, so the first Placemark is the track's, and the rest of the text
    // runs to the end of the document.
    const std::string track = kml.substr(kml.find("<Placemark>"));
    // The second satellites value is now 8, record 4's SAT. Records 2 and 3 form the first
    // LineString, with record 3 lacking an altitude because its ALT is blank, and record 5 alone
    // is given twice.
    EXPECT_EQ(track, R"(<Placemark><name>gps</name><styleUrl>#track</styleUrl>
<gx:MultiTrack><gx:interpolate>0</gx:interpolate>
<gx:Track><altitudeMode>absolute</altitudeMode>
<when>2024-05-18T08:00:00Z</when>
<when>2024-05-18T08:00:30Z</when>
<gx:coord>-0.051300 39.986400 12</gx:coord>
<gx:coord>-0.046715 39.988125 15</gx:coord>
<ExtendedData><SchemaData schemaUrl="#trackdata">
<gx:SimpleArrayData name="speed">
<gx:value>0.000</gx:value>
<gx:value>14.492</gx:value>
</gx:SimpleArrayData>
<gx:SimpleArrayData name="satellites">
<gx:value>7</gx:value>
<gx:value>8</gx:value>
</gx:SimpleArrayData>
</SchemaData></ExtendedData>
</gx:Track>
<gx:Track><altitudeMode>absolute</altitudeMode>
<when>2024-05-18T08:10:00Z</when>
<gx:coord>0.000500 40.001000</gx:coord>
<ExtendedData><SchemaData schemaUrl="#trackdata">
<gx:SimpleArrayData name="speed">
<gx:value>10.000</gx:value>
</gx:SimpleArrayData>
<gx:SimpleArrayData name="satellites">
<gx:value>9</gx:value>
</gx:SimpleArrayData>
</SchemaData></ExtendedData>
</gx:Track>
</gx:MultiTrack></Placemark>
<Placemark><name>gps</name><styleUrl>#track</styleUrl>
<MultiGeometry>
<LineString><altitudeMode>absolute</altitudeMode><coordinates>
-0.050000,39.987000,13
-0.049000,39.987500
</coordinates></LineString>
<LineString><altitudeMode>absolute</altitudeMode><coordinates>
0.000000,40.000000,20
0.000000,40.000000,20
</coordinates></LineString>
</MultiGeometry></Placemark>
</Document>
</kml>
)");
}

// CSV texts come from the table's own code page: "é" and "ñ" of DOS 850 are bytes 0x82 and 0xA4;
// so do bytes another writer left in a numeric field, so that the file is UTF-8 throughout.
TEST(Export, CsvTextsInTheTablesCodePage) {
    test::TempDir dir;
    const std::string path = dir.file("marker.dbf");
    // The record is written raw: the deletion flag, LAT and LON of ten bytes each, TXT1 of twelve
    // and ALT of four. The literal is split after \xa4 so that the escape does not swallow the
    // following a, and the stray byte sits at the end of the numeric ALT.
    test::writeTable(path, {{"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6}, {"TXT1", 'C', 12, 0}, {"ALT", 'N', 4, 0}},
                     {"  39.986400 -0.051300Caf\x82 Espa\xa4" "a " "  5\x82"});
    // The header is patched after writeTable has closed the table, and the whole file is written
    // back.
    std::string bytes = test::readFile(path);
    bytes[29] = 0x02;  // the language byte: DOS 850
    test::writeFile(path, bytes);
    TrackLog log(path);
    StringSink out;
    exportTrack(log, {}, TrackFormat::Csv, kDefaultSplitGapSeconds, out);
    // Trailing blanks of TXT1 and leading blanks of ALT are trimmed, and the byte in ALT is
    // converted like the texts, giving 5é.
    EXPECT_EQ(out.text(), "LAT,LON,TXT1,ALT\r\n39.986400,-0.051300,Café España,5é\r\n");
}

TEST(OutputFile, AppearsWholeOrNotAtAll) {
    test::TempDir dir;
    const std::string path = dir.file("trip.gpx");
    // An earlier file that an uncommitted write must leave untouched.
    test::writeFile(path, "an earlier trip");
    {
        // Data put and even flushed does not reach the path until commit; leaving the scope
        // without one abandons it.
        OutputFile out(path);
        out.put("half a tr");
        out.flush();
        // Not committed: an error came in between.
    }
    EXPECT_EQ(test::readFile(path), "an earlier trip");
    {
        OutputFile out(path);
        out.put("the new trip");
        // commit replaces the earlier file with the new contents.
        out.commit();
    }
    EXPECT_EQ(test::readFile(path), "the new trip");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and the old mask is restored at
    // once.
    const mode_t mask = umask(0);
    umask(mask);
    // With the common mask 022 this is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a new file's usual permissions";
    std::vector<std::string> names;
    // Lists the directory to show that neither the abandoned write nor the committed one left a
    // second file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"trip.gpx"}) << "no partial file left behind";
    // Opening fails at construction, with RuntimeError, when the folder does not exist.
    EXPECT_THROW(OutputFile(dir.file("no/such/folder.gpx")), RuntimeError);

    // A name as long as a file name may be: the temporary one beside it still fits.
    const std::string longest = std::string(251, 'a') + ".gpx";
    {
        // 251 letters and ".gpx" make 255 bytes.
        OutputFile out(dir.file(longest));
        out.put("a long name");
        out.commit();
    }
    EXPECT_EQ(test::readFile(dir.file(longest)), "a long name");
}

// What waits beyond the buffer goes to a temporary file and comes back whole, in order, once; the
// file is emptied for the next segment.
TEST(SpillFile, ComesBackWholeAndEmptiesForTheNextUse) {
    SpillFile spill;
    std::string big;
    // About 300000 bytes of coordinate lines, so that part of the text must go past the buffer.
    for (int i = 0; big.size() < 300000; ++i) big += "<gx:coord>" + std::to_string(i) + " 39.5 12</gx:coord>\n";
    // Fed in 7-byte pieces, the last one shorter, so that pieces straddle whatever boundaries the
    // spill uses inside.
    for (std::size_t at = 0; at < big.size(); at += 7) spill.put(std::string_view(big).substr(at, 7));
    StringSink first;
    // moveTo hands everything over and leaves the spill empty for reuse.
    spill.moveTo(first);
    EXPECT_EQ(first.text(), big);
    spill.put("short");
    // The single-character put joins the same stream as the string one.
    spill.put('!');
    StringSink second;
    spill.moveTo(second);
    EXPECT_EQ(second.text(), "short!");
    StringSink third;
    // A spill that has already been moved gives nothing.
    spill.moveTo(third);
    EXPECT_EQ(third.text(), "");
}

}  // namespace
}  // namespace zentrav
