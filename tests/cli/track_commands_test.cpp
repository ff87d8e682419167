// SPDX-License-Identifier: GPL-3.0-or-later
// zentrav-cli export, plot and stats from outside, checked with the programs users open the files
// with: a log made by the receiver from a known NMEA recording is exported, then read back by
// gpsbabel (GPX, KML), GDAL's ogrinfo (GPX, KML, GeoJSON, CSV) and validated by xmllint against
// the GPX 1.1 schema; every point must be a position of the recording, to 1e-7 degrees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "support/process.h"
#include "support/tempdir.h"
#include "table/dbf.h"
#include "table/json_lite.h"
#include "track/logtable.h"

namespace zentrav {
namespace {

// Folder of the NMEA recording and the GPX 1.1 schema, fixed when the test binary is built; the
// trailing slash lets a file name be appended directly, as in kFixtures + "gpx11.xsd".
const std::string kFixtures = std::string(ZENTRAV_SOURCE_DIR) + "/tests/track/fixtures/";

// Runs the built zentrav-cli with only its arguments, keeping the default environment, input and
// time limit of test::run; callers read status, out and err from the result.
test::ProcessResult cli(const std::vector<std::string>& args) {
    return test::run(test::builtProgram("zentrav-cli"), args);
}

// A program of the system, found on the PATH as a shell would.
std::string tool(const std::string& name) {
    // PATH is split at each ':' and searched in order, so the first executable candidate wins;
    // with PATH unset, /usr/bin then /bin are tried.
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string dir; std::getline(path, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    // A missing tool is a non-fatal failure: /bin/false is returned so the caller still runs
    // something, gets a nonzero status, and its own checks fail with the tool's name already
    // reported.
    ADD_FAILURE() << name << " is not installed (tools/install-deps installs it)";
    return "/bin/false";
}

// External tools are looked up on each call and given a limit of 60000 instead of the default,
// since ogrinfo, gpsbabel and xmllint can be slow on a whole trip.
test::ProcessResult runTool(const std::string& name, const std::vector<std::string>& args) {
    return test::run(tool(name), args, {}, std::nullopt, 60000);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A '\r' before the line end is dropped, so CRLF output compares like LF output; inner
        // blank lines are kept as empty strings, and a final line end adds no empty line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The fields of one CSV line (quotes as RFC 4180 writes them).
std::vector<std::string> csvFields(const std::string& line) {
    // Starts with one empty field, so an empty line gives one empty field and a trailing comma
    // gives a last empty one. Quote marks are dropped, and a doubled quote inside quotes yields
    // one quote: a,"b,""c""" gives a and b,"c".
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // The doubled-quote rule applies only inside quotes; outside them, any quote just toggles
        // the quoted state.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += line[++i];
        else if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// A CSV text as rows of named columns.
std::vector<std::map<std::string, std::string>> csvRows(const std::string& text) {
    const std::vector<std::string> lines = splitLines(text);
    std::vector<std::map<std::string, std::string>> rows;
    // Empty text gives no rows, and a header alone gives none either.
    if (lines.empty()) return rows;
    const std::vector<std::string> header = csvFields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Blank lines are skipped, such as one left at the end of a tool's output.
        if (lines[i].empty()) continue;
        const std::vector<std::string> f = csvFields(lines[i]);
        std::map<std::string, std::string> row;
        // A short line fills only the columns it has, fields beyond the header are dropped, and a
        // repeated header name keeps its last field.
        for (std::size_t k = 0; k < header.size() && k < f.size(); ++k) row[header[k]] = f[k];
        rows.push_back(row);
    }
    return rows;
}

// The recording's fixes, read here on their own from the NMEA text: GGA time "hh:mm:ss" to the
// position in decimal degrees, and the speed of each RMC in knots.
struct Recording {
    // One GGA position in signed decimal degrees, south and west negative.
    struct Fix {
        double lat = 0, lon = 0;
    };
    // Keyed by "hh:mm:ss"; a second GGA at the same second replaces the first position here.
    std::map<std::string, Fix> fixes;
    // Unlike fixes, this keeps repeats and the recording's order, which the distance and bounding
    // box in TheFiguresOfTheRecordedTrip need.
    std::vector<std::string> order;  // GGA times with a fix, as they come
    // Largest RMC speed over ground, in knots; stays 0 if no RMC has a speed.
    double maxKnots = 0;

    // Each line is cut at '*' so the checksum never reaches the last field. Field 1 "hhmmss"
    // becomes the key, for example "084100" becomes "08:41:00".
    explicit Recording(const std::string& text) {
        for (const std::string& line : splitLines(text)) {
            const std::vector<std::string> f = csvFields(line.substr(0, line.find('*')));
            const std::string time = f[1].substr(0, 2) + ":" + f[1].substr(2, 2) + ":" + f[1].substr(4, 2);
            // An RMC with an empty speed field is skipped for the maximum.
            if (f[0] == "$GPRMC" && !f[7].empty()) maxKnots = std::max(maxKnots, std::stod(f[7]));
            // Only GGA sentences count, and a fix quality of "0" means no position, so that line
            // adds nothing to fixes or order.
            if (f[0] != "$GPGGA" || f[6] == "0") continue;
            // Latitude is ddmm.mmmm and longitude dddmm.mmmm: for example "3959.184" gives 39 +
            // 59.184/60 = 39.9864, and "00003.078" with W gives -0.0513.
            const double lat = std::stod(f[2].substr(0, 2)) + std::stod(f[2].substr(2)) / 60;
            const double lon = std::stod(f[4].substr(0, 3)) + std::stod(f[4].substr(3)) / 60;
            fixes[time] = {f[3] == "S" ? -lat : lat, f[5] == "W" ? -lon : lon};
            order.push_back(time);
        }
    }
};

// The whole fixture is read again on each call.
std::string recordingText() { return test::readFile(kFixtures + "castellon.nmea"); }

// The logs the receiver writes from the recording: the drive, with a marker at the sea front, then
// the ride after the coffee (a run of its own), with a marker at the end.
void makeLogs(const test::TempDir& dir) {
    // The ride begins at the first GGA of 08:41:00; everything before it is the drive. ASSERT here
    // returns only from makeLogs, so a caller goes on with no logs and fails on its own checks.
    const std::string text = recordingText();
    const std::size_t cut = text.find("$GPGGA,084100");
    ASSERT_NE(cut, std::string::npos);
    test::writeFile(dir.file("drive.nmea"), text.substr(0, cut));
    test::writeFile(dir.file("ride.nmea"), text.substr(cut));
    // Both runs log into the same folder, drive first, so gps.dbf and marker.dbf hold both runs in
    // order. The '|' parts of a mark come back from gpsbabel joined by " - ", with the empty last
    // part of the ride's mark dropped.
    for (const auto& [file, mark] : {std::pair{"drive.nmea", "Benicàssim|Voramar|café"},
                                     std::pair{"ride.nmea", "Desert de les Palmes|mirador|"}}) {
        const test::ProcessResult r =
            cli({"nmea", "--lines", "--dir", dir.path(), "--log", "--mark", mark, dir.file(file)});
        ASSERT_EQ(r.status, 0) << r.err;
    }
}

// The table is opened Shared and the count is read from it; callers compare this count with what
// other programs read back.
std::uint32_t recordCount(const std::string& path) { return DbfFile::open(path, OpenMode::Shared)->recordCount(); }

// Points read back by another program: every one a fix of the recording at its time, to 1e-7
// degrees, and every fix of the recording there.
void expectRecordingPoints(const Recording& rec, const std::vector<std::map<std::string, std::string>>& rows,
                           std::size_t count, const std::string& what) {
    // count is the table's record count, which can exceed the number of distinct fixes, so rows
    // are counted against the table while the set below checks coverage of the recording.
    EXPECT_EQ(rows.size(), count) << what;
    std::set<std::string> seen;
    for (const auto& row : rows) {
        // at() throws if gpsbabel printed no such column, and gtest reports that as a failure of
        // the test.
        const std::string time = row.at("Time");
        const auto fix = rec.fixes.find(time);
        // ASSERT leaves this helper at the first time the recording lacks, so later rows go
        // unchecked.
        ASSERT_NE(fix, rec.fixes.end()) << what << ": a point at " << time << " that the recording does not have";
        // With utc=0, gpsbabel's unicsv writes the date in UTC as yyyy/mm/dd.
        EXPECT_EQ(row.at("Date"), "2024/05/18") << what;
        EXPECT_NEAR(std::stod(row.at("Latitude")), fix->second.lat, 1e-7) << what << " at " << time;
        EXPECT_NEAR(std::stod(row.at("Longitude")), fix->second.lon, 1e-7) << what << " at " << time;
        seen.insert(time);
    }
    // Every fix time must appear in at least one point, so a lost fix fails even when the row
    // count matches.
    EXPECT_EQ(seen.size(), rec.fixes.size()) << what << ": every fix of the recording";
}

// ogrinfo's summary: each layer's feature count.
std::map<std::string, int> layerCounts(const std::string& file) {
    // -ro opens read-only, -al lists all layers, -so prints only the summary. Each "Feature Count"
    // line belongs to the last "Layer name" line seen before it; 12 and 15 are the lengths of
    // those two prefixes.
    const test::ProcessResult r = runTool("ogrinfo", {"-ro", "-al", "-so", file});
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    std::map<std::string, int> counts;
    std::string layer;
    for (const std::string& line : splitLines(r.out)) {
        if (line.rfind("Layer name: ", 0) == 0) layer = line.substr(12);
        if (line.rfind("Feature Count: ", 0) == 0) counts[layer] = std::stoi(line.substr(15));
    }
    return counts;
}

// What an XPath expression gives for an XML file, as xmllint prints it (without its last line end).
std::string xpath(const std::string& file, const std::string& expression) {
    // --nonet keeps xmllint off the network. One final line end is removed so the result compares
    // directly with a name or a number.
    const test::ProcessResult r = runTool("xmllint", {"--nonet", "--xpath", expression, file});
    EXPECT_EQ(r.status, 0) << file << ": " << expression << ": " << r.err;
    std::string out = r.out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The track as GDAL reads it: lines and positions of its MULTILINESTRING.
struct Lines {
    // Line strings seen across every MULTILINESTRING in the output.
    int lines = 0;
    // Positions summed over all those line strings.
    int positions = 0;
};
// A '(' not followed by '(' opens a line and counts its first position; a ',' not after ')' counts
// another position within a line. "MULTILINESTRING ((0 0,1 1),(2 2))" gives 2 lines and 3
// positions, since the comma between lines follows ')'.
Lines trackLines(const std::string& file) {
    const test::ProcessResult r = runTool("ogrinfo", {"-ro", "-al", "-q", file});
    Lines l;
    for (const std::string& line : splitLines(r.out)) {
        const std::size_t at = line.find("MULTILINESTRING");
        if (at == std::string::npos) continue;
        for (std::size_t i = at; i < line.size(); ++i) {
            if (line[i] == '(' && i + 1 < line.size() && line[i + 1] != '(') ++l.lines, ++l.positions;
            if (line[i] == ',' && line[i - 1] != ')') ++l.positions;
        }
    }
    return l;
}

TEST(TrackCommands, ARecordingReadBackByTheProgramsUsersOpenItWith) {
    test::TempDir dir;
    makeLogs(dir);
    const Recording rec(recordingText());
    const std::string log = dir.file("gps.dbf"), markers = dir.file("marker.dbf");
    // Every check below measures against the table's own record count, not against the recording.
    const std::uint32_t records = recordCount(log);
    // Each fix must have been logged at least once.
    ASSERT_GE(records, rec.fixes.size());
    for (const char* ext : {"gpx", "kml", "geojson", "csv"}) {
        std::vector<std::string> args = {"export", "-o", dir.file(std::string("trip.") + ext), log};
        // Markers go into every format but CSV, which refuses them (see UsageErrorsQuoteTheToken).
        if (std::string(ext) != "csv") args.insert(args.begin() + 1, {"--markers", markers});
        const test::ProcessResult r = cli(args);
        EXPECT_EQ(r.status, 0) << ext << ": " << r.err;
        // An empty standard error means no record was counted as left out.
        EXPECT_EQ(r.err, "") << ext << ": nothing left out";
    }

    // GPX: valid against the schema, read by gpsbabel and GDAL.
    const test::ProcessResult valid =
        runTool("xmllint", {"--nonet", "--noout", "--schema", kFixtures + "gpx11.xsd", dir.file("trip.gpx")});
    // Against the GPX 1.1 schema, so an element in the wrong place or order fails here.
    EXPECT_EQ(valid.status, 0) << valid.err;
    for (const char* format : {"gpx", "kml"}) {
        const std::string file = dir.file(std::string("trip.") + format);
        // -t reads tracks only; unicsv with utc=0 prints a time per point, which
        // expectRecordingPoints matches against the fixes.
        const test::ProcessResult track = runTool("gpsbabel", {"-t", "-i", format, "-f", file, "-o", "unicsv,utc=0", "-F", "-"});
        ASSERT_EQ(track.status, 0) << format << ": " << track.err;
        expectRecordingPoints(rec, csvRows(track.out), records, std::string("gpsbabel reading ") + format);
        // -w reads waypoints only: the two markers, one per run, with their names and times.
        const test::ProcessResult waypoints =
            runTool("gpsbabel", {"-w", "-i", format, "-f", file, "-o", "unicsv,utc=0", "-F", "-"});
        const auto rows = csvRows(waypoints.out);
        ASSERT_EQ(rows.size(), 2u) << format << ": " << waypoints.out;
        EXPECT_EQ(rows[0].at("Name"), "Benicàssim - Voramar - café") << format;
        EXPECT_EQ(rows[0].at("Time"), "08:26:30") << format;
        EXPECT_EQ(rows[1].at("Name"), "Desert de les Palmes - mirador") << format;
        EXPECT_EQ(rows[1].at("Time"), "08:50:45") << format;
    }

    // GDAL's GPX driver exposes track_points, tracks and waypoints as separate layers.
    const std::map<std::string, int> gpx = layerCounts(dir.file("trip.gpx"));
    EXPECT_EQ(gpx.at("track_points"), static_cast<int>(records));
    EXPECT_EQ(gpx.at("tracks"), 1);
    EXPECT_EQ(gpx.at("waypoints"), 2);
    // The KML and GeoJSON layers hold two markers plus one track feature, so 3 features.
    EXPECT_EQ(layerCounts(dir.file("trip.kml")).at("gps"), 3) << "two markers and the track";
    EXPECT_EQ(layerCounts(dir.file("trip.geojson")).at("trip"), 3) << "two markers and the track";
    EXPECT_EQ(layerCounts(dir.file("trip.csv")).at("trip"), static_cast<int>(records));
    for (const char* ext : {"gpx", "kml", "geojson"}) {
        const Lines l = trackLines(dir.file(std::string("trip.") + ext));
        // The receiver was off from 08:26:30 to 08:41:00, and that gap splits the track into two
        // line strings.
        EXPECT_EQ(l.lines, 2) << ext << ": the coffee break splits the track";
        EXPECT_EQ(l.positions, static_cast<int>(records)) << ext;
    }

    // GeoJSON: longitude first, each position at the time beside it.
    const test::Json geo = test::Json::parse(test::readFile(dir.file("trip.geojson")));
    // Index 2 is the track, which follows the two marker features.
    const test::Json& track = geo["features"].array.at(2);
    EXPECT_EQ(track["geometry"]["type"].string, "MultiLineString");
    const auto& lines = track["geometry"]["coordinates"].array;
    const auto& times = track["properties"]["coordTimes"].array;
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(times.size(), 2u);
    for (std::size_t s = 0; s < lines.size(); ++s) {
        ASSERT_EQ(lines[s].array.size(), times[s].array.size());
        for (std::size_t i = 0; i < lines[s].array.size(); ++i) {
            // Characters 11 to 18 of an ISO time such as "2024-05-18T08:12:00Z" are "08:12:00",
            // the key of the fixes.
            const std::string time = times[s].array[i].string.substr(11, 8);
            ASSERT_TRUE(rec.fixes.count(time)) << time;
            // GeoJSON puts longitude first, then latitude.
            EXPECT_NEAR(lines[s].array[i].array.at(0).number, rec.fixes.at(time).lon, 1e-7) << time;
            EXPECT_NEAR(lines[s].array[i].array.at(1).number, rec.fixes.at(time).lat, 1e-7) << time;
        }
    }

    // CSV: the table's columns, a row a record.
    const auto rows = csvRows(test::readFile(dir.file("trip.csv")));
    ASSERT_EQ(rows.size(), records);
    // CSV keeps the table's column names; FECHA is written with dashes, LAT and LON with six
    // decimals and VEL with two.
    EXPECT_EQ(rows[0], (std::map<std::string, std::string>{{"FECHA", "2024-05-18"}, {"HORA", "08:12:00"},
                                                            {"LAT", "39.986400"}, {"LON", "-0.051300"},
                                                            {"SAT", "7"}, {"ALT", "12"}, {"VEL", "0.00"}}));
}

TEST(TrackCommands, TheFiguresOfTheRecordedTrip) {
    test::TempDir dir;
    makeLogs(dir);
    const Recording rec(recordingText());
    // On the distance calculator's sphere: a minute of arc is a nautical mile of 1.852 km.
    const double radiusKm = 1.852 * 60 * 180 / std::acos(-1.0);
    // The bounds start inverted, so the first fix sets all four.
    double km = 0, south = 90, north = -90, west = 180, east = -180;
    for (std::size_t i = 0; i < rec.order.size(); ++i) {
        const Recording::Fix& b = rec.fixes.at(rec.order[i]);
        south = std::min(south, b.lat), north = std::max(north, b.lat);
        west = std::min(west, b.lon), east = std::max(east, b.lon);
        // The first fix has no previous fix, so it adds no distance.
        if (i == 0) continue;
        const Recording::Fix& a = rec.fixes.at(rec.order[i - 1]);
        const double rad = std::acos(-1.0) / 180;
        // Haversine: h is the squared sine of half the central angle, and the distance is
        // 2·R·asin(√h). Consecutive fixes across the receiver's gap are joined too, so that
        // stretch counts in the expected distance.
        const double h = std::pow(std::sin((b.lat - a.lat) * rad / 2), 2) +
                         std::cos(a.lat * rad) * std::cos(b.lat * rad) * std::pow(std::sin((b.lon - a.lon) * rad / 2), 2);
        km += 2 * radiusKm * std::asin(std::sqrt(h));
    }
    // From 08:12:00 to 08:50:45 is 2325 s, about 0.6458 h, gap included, so the mean speed is the
    // distance over the whole span.
    const double spanHours = (38 * 60 + 45) / 3600.0;
    // 13 expected lines, each at most 159 characters.
    char expected[13][160];
    std::snprintf(expected[0], 160, "points: %u", recordCount(dir.file("gps.dbf")));
    std::snprintf(expected[1], 160, "time span: 2024-05-18T08:12:00Z to 2024-05-18T08:50:45Z (0:38:45)");
    std::snprintf(expected[2], 160, "distance: %.1f km", km);
    std::snprintf(expected[3], 160, "mean speed: %.1f km/h", km / spanHours);
    // Knots times 1.85, rounded to hundredths, then printed to one decimal: 12.34 knots gives
    // 22.829, then 22.83, printed as 22.8.
    std::snprintf(expected[4], 160, "maximum speed: %.1f km/h", std::round(rec.maxKnots * 1.85 * 100) / 100);
    // Six decimals, as the table stores positions.
    std::snprintf(expected[5], 160, "bounding box: latitude %.6f to %.6f, longitude %.6f to %.6f", south, north, west, east);
    std::snprintf(expected[6], 160, "squares: IM99 IN90 JN00");
    std::snprintf(expected[7], 160, "subsquares: IM99XX IN90XA JN00AA JN00AB");
    // From the recording: 40 N is crossed between 08:16:00 and 08:16:30, the meridian between
    // 08:17:30 and 08:18:00, 40 02.5' N between 08:24:00 and 08:24:30; the gap of 14:30 while the
    // receiver was off (08:26:30 to 08:41:00) counts nowhere.
    std::snprintf(expected[8], 160, "time in subsquares:");
    std::snprintf(expected[9], 160, "  IM99XX 2024-05-18T08:12:00Z 0:04:30");
    std::snprintf(expected[10], 160, "  IN90XA 2024-05-18T08:16:30Z 0:01:30");
    std::snprintf(expected[11], 160, "  JN00AA 2024-05-18T08:18:00Z 0:06:30");
    // 08:24:30 to 08:50:45 is 26:15; taking away the 14:30 gap leaves 11:45. The four times add up
    // to 24:15, which is 38:45 minus the gap.
    std::snprintf(expected[12], 160, "  JN00AB 2024-05-18T08:24:30Z 0:11:45");
    const test::ProcessResult r = cli({"stats", dir.file("gps.dbf")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole output is compared line by line, so an extra, missing or reordered line fails.
    EXPECT_EQ(splitLines(r.out), std::vector<std::string>(std::begin(expected), std::end(expected)));
}

TEST(TrackCommands, SegmentsByTheSplitGap) {
    test::TempDir dir;
    makeLogs(dir);
    const struct {
        std::vector<std::string> options;
        std::size_t segments;
    } cases[] = {{{}, 2}, {{"--split-gap", "1000"}, 1}, {{"--split-gap", "869.9"}, 2}, {{"--split-gap", "870"}, 1}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.file("gps.dbf"));
        const test::ProcessResult r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::size_t segments = 0;
        // Each "<trkseg>" is counted; the search resumes one past the last match.
        for (std::size_t at = r.out.find("<trkseg>"); at != std::string::npos; at = r.out.find("<trkseg>", at + 1))
            ++segments;
        // Without -o, export writes GPX to standard output.
        EXPECT_EQ(segments, c.segments) << "GPX on standard output by default, options: " << ::testing::PrintToString(c.options);
    }
}

TEST(TrackCommands, RecordsLeftOutAreCounted) {
    test::TempDir dir;
    // One good record, one with blank LAT and LON, one at 0,0 and one more; the expected counts
    // take the blank and the 0,0 records as without a position and one record as deleted.
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(),
                     {test::gpsRecord("20240518", "08:00:00", "39.986400", "-0.051300"),
                      test::gpsRecord("20240518", "08:00:01", "", ""),
                      test::gpsRecord("20240518", "08:00:02", "0.000000", "0.000000", "0"),
                      test::gpsRecord("20240518", "08:00:03", "39.986500", "-0.051300", "8", "1", "1", true)});
    // A marker with no position, reported only by the commands given --markers.
    test::writeTable(dir.file("marker.dbf"), test::markerFields(),
                     {test::markerRecord("20240518", "08:00:00", "", "", "lost")});
    for (const char* command : {"export", "plot", "stats"}) {
        std::vector<std::string> args = {command, dir.file("gps.dbf")};
        if (std::string(command) != "stats") args.insert(args.begin() + 1, {"--markers", dir.file("marker.dbf")});
        const test::ProcessResult r = cli(args);
        EXPECT_EQ(r.status, 0) << command << ": " << r.err;
        const std::string prefix = std::string("zentrav-cli ") + command + ": ";
        std::string expected;
        // stats takes no markers, so its output has no marker line; for the other commands the
        // marker line comes before the log lines.
        if (std::string(command) != "stats") expected = prefix + "1 marker record without a position left out\n";
        expected += prefix + "2 log records without a position left out\n" + prefix + "1 deleted log record skipped\n";
        EXPECT_EQ(r.err, expected) << command;
    }
}

TEST(TrackCommands, UsageErrorsQuoteTheToken) {
    test::TempDir dir;
    const std::string log = dir.file("gps.dbf");
    test::writeTable(log, test::gpsFields(), {test::gpsRecord("20240518", "08:00:00", "39.9", "-0.05")});
    test::writeTable(dir.file("marker.dbf"), test::markerFields(), {});
    // The log's exact bytes, to show that no case, including -o naming the log, rewrites it.
    const std::string logBytes = test::readFile(log);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"export", "--format", "shp", log}, "unknown format 'shp' (expected gpx, kml, geojson or csv)"},
        {{"export", "-o", dir.file("trip.txt"), log}, "cannot tell the format of '"},
        {{"export", "--markers", log, "-o", dir.file("t.csv"), log}, "'--markers' does not go with CSV"},
        {{"export", "--split-gap", "-5", log}, "not a gap: '-5' (expected seconds, 0 or more)"},
        {{"export", "--format", "gpx", "-o", log, log}, "' is the table '"},
        {{"export", "--format", "kml", "--markers", dir.file("marker.dbf"), "-o", dir.file("./marker.dbf"), log},
         "' is the table '"},
        {{"export", "--split-gap", "five", log}, "not a number: 'five' (expected seconds)"},
        {{"export", "--split-gap"}, "'--split-gap' needs a value (seconds)"},
        {{"export", "--zip", log}, "unknown option '--zip'"},
        {{"export"}, "no log given (try 'zentrav-cli export --help')"},
        {{"export", log, log}, "unexpected argument '"},
        {{"plot", "-o", dir.file("trip.jpg"), log}, "cannot tell the picture's format from '"},
        {{"plot", "--split-gap", "5", log}, "unknown option '--split-gap' (expected --markers FILE or -o FILE)"},
        {{"stats"}, "expected 1 arguments, got 0"},
    };
    for (const auto& c : cases) {
        const test::ProcessResult r = cli(c.args);
        // Usage errors end with status 2, distinct from the status 1 for unreadable tables.
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << ::testing::PrintToString(c.args) << ": " << r.err;
    }
    // A refused command creates no output file, even when it named one with -o.
    EXPECT_FALSE(access(dir.file("t.csv").c_str(), F_OK) == 0 || access(dir.file("trip.txt").c_str(), F_OK) == 0);
    EXPECT_EQ(test::readFile(log), logBytes) << "the log is never replaced by its export";
}

// A table that cannot be read is a clear error, and nothing is written: an earlier file of that
// name stays as it was.
TEST(TrackCommands, ABrokenTableWritesNothing) {
    // The inputs are a good log, a text file, a table without LAT, an older GPX to protect and a
    // folder named like an output.
    test::TempDir dir;
    const std::string good = dir.file("gps.dbf");
    test::writeTable(good, test::gpsFields(), {test::gpsRecord("20240518", "08:00:00", "39.9", "-0.05")});
    test::writeFile(dir.file("notes.dbf"), "not a table at all\n");
    test::writeTable(dir.file("other.dbf"), {{"NAME", 'C', 10, 0}}, {});
    test::writeFile(dir.file("earlier.gpx"), "an earlier trip");
    ASSERT_EQ(mkdir(dir.file("folder.gpx").c_str(), 0755), 0);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"export", "-o", dir.file("trip.gpx"), dir.file("notes.dbf")}, "no es una tabla"},
        {{"export", "-o", dir.file("trip.gpx"), dir.file("missing.dbf")}, "no existe"},
        {{"export", "-o", dir.file("trip.kml"), dir.file("other.dbf")}, "le falta el campo LAT"},
        {{"export", "--markers", dir.file("notes.dbf"), "-o", dir.file("trip.gpx"), good}, "no es una tabla"},
        {{"export", "-o", dir.file("earlier.gpx"), dir.file("notes.dbf")}, "no es una tabla"},
        {{"export", "-o", dir.file("no/such/folder/trip.gpx"), good}, "No se puede crear el fichero: la carpeta no existe"},
        {{"export", "-o", dir.file("folder.gpx"), good}, "No se puede crear el fichero: es una carpeta: " + dir.file("folder.gpx")},
        {{"plot", "-o", dir.file("trip.svg"), dir.file("notes.dbf")}, "no es una tabla"},
        {{"stats", dir.file("other.dbf")}, "le falta el campo LAT"},
    };
    // Status 1 with nothing on standard output, whether the input, the markers or the output place
    // is at fault.
    for (const auto& c : cases) {
        const test::ProcessResult r = cli(c.args);
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << ::testing::PrintToString(c.args) << ": " << r.err;
        EXPECT_EQ(r.out, "") << ::testing::PrintToString(c.args);
    }
    // No case leaves behind a new output file.
    for (const char* name : {"trip.gpx", "trip.kml", "trip.svg"})
        EXPECT_NE(access(dir.file(name).c_str(), F_OK), 0) << name << " written";
    // A failed export over earlier.gpx leaves its old contents in place.
    EXPECT_EQ(test::readFile(dir.file("earlier.gpx")), "an earlier trip");
}

// The track is named by its file's name as the file system gives it, in every format: the bytes
// of a UTF-8 name pass unchanged, a name in another encoding becomes U+FFFD where it is not UTF-8,
// and every file stays readable (the GPX valid against the schema, the SVG well-formed).
TEST(TrackCommands, TheTrackIsNamedAfterItsFile) {
    const struct {
        const char* what;
        std::string file;
        std::string name;
    } cases[] = {
        {"a UTF-8 name", "café.dbf", "café"},
        {"a Latin-1 name", "caf\xe9 \xf1.dbf", "caf\xEF\xBF\xBD \xEF\xBF\xBD"},
        {"a name XML must escape", "a&b<c>'d\".dbf", "a&b<c>'d\""},
    };
    for (const auto& c : cases) {
        // A fresh folder per case, so the trip files of one name never meet another's.
        test::TempDir dir;
        const std::string log = dir.file(c.file);
        test::writeTable(log, test::gpsFields(), {test::gpsRecord("20240518", "08:00:00", "39.986400", "-0.051300"),
                                                  test::gpsRecord("20240518", "08:00:30", "39.988125", "-0.046715")});
        for (const char* ext : {"gpx", "kml", "geojson", "svg"}) {
            // The SVG comes from plot and the other formats from export, all from the same
            // two-point log.
            const std::vector<std::string> args = {std::string(ext) == "svg" ? "plot" : "export", "-o",
                                                   dir.file(std::string("trip.") + ext), log};
            const test::ProcessResult r = cli(args);
            ASSERT_EQ(r.status, 0) << c.what << ", " << ext << ": " << r.err;
        }
        const test::ProcessResult valid =
            runTool("xmllint", {"--nonet", "--noout", "--schema", kFixtures + "gpx11.xsd", dir.file("trip.gpx")});
        EXPECT_EQ(valid.status, 0) << c.what << ": " << valid.err;
        // local-name() ignores namespaces, and string() decodes the XML escapes, so the escaping
        // case compares the raw name.
        EXPECT_EQ(xpath(dir.file("trip.gpx"), "string(//*[local-name()='trk']/*[local-name()='name'])"), c.name)
            << c.what << ": GPX";
        EXPECT_EQ(xpath(dir.file("trip.kml"), "string(/*/*[local-name()='Document']/*[local-name()='name'])"), c.name)
            << c.what << ": KML, the document";
        EXPECT_EQ(xpath(dir.file("trip.kml"), "string(//*[local-name()='Placemark']/*[local-name()='name'])"), c.name)
            << c.what << ": KML, the track";
        const std::map<std::string, int> kmlLayers = layerCounts(dir.file("trip.kml"));
        // GDAL names a KML layer after the Document's name, so the layer must exist under exactly
        // that name.
        EXPECT_EQ(kmlLayers.count(c.name), 1u) << c.what << ": GDAL names the KML layer by the document";
        const test::Json geo = test::Json::parse(test::readFile(dir.file("trip.geojson")));
        EXPECT_EQ(geo["features"].array.at(0)["properties"]["name"].string, c.name) << c.what << ": GeoJSON";
        const test::ProcessResult wellFormed = runTool("xmllint", {"--nonet", "--noout", dir.file("trip.svg")});
        EXPECT_EQ(wellFormed.status, 0) << c.what << ": " << wellFormed.err;
        // The picture's title is the text holding ": 2 points"; the part before it must be the
        // name.
        const std::string title = xpath(dir.file("trip.svg"), "string((//*[local-name()='text'])[contains(., ': 2 points')])");
        EXPECT_EQ(title.substr(0, title.find(": 2 points")), c.name) << c.what << ": the picture's title " << title;
    }
}

// A log of another program whose SAT holds 999999999999: no such count of satellites is written
// (it was an int conversion out of range, undefined); the point keeps its position and the rest,
// and the value left out is counted on standard error.
TEST(TrackCommands, FiguresThatFitNoNumberAreLeftOutAndCounted) {
    test::TempDir dir;
    const std::string log = dir.file("gps.dbf");
    test::writeTable(log, test::gpsFields(12),
                     {test::gpsRecord("20240518", "08:00:00", "39.986400", "-0.051300", "999999999999", "12", "0.00",
                                      false, 12),
                      test::gpsRecord("20240518", "08:00:30", "39.988125", "-0.046715", "8", "15", "52.17", false, 12)});
    // Every command prints this count after "zentrav-cli <command>:".
    const std::string counted = " 1 log value out of range (ALT, VEL, SAT) left out of their points\n";
    for (const char* ext : {"gpx", "kml", "geojson"}) {
        const test::ProcessResult r = cli({"export", "-o", dir.file(std::string("trip.") + ext), log});
        ASSERT_EQ(r.status, 0) << ext << ": " << r.err;
        EXPECT_EQ(r.err, "zentrav-cli export:" + counted) << ext;
        const std::string text = test::readFile(dir.file(std::string("trip.") + ext));
        // 2147483648 is 2^31, one past the largest int, so neither a wrapped value nor the raw
        // figure may be written.
        EXPECT_EQ(text.find("2147483648"), std::string::npos) << ext << ": " << text;
        EXPECT_EQ(text.find("999999999999"), std::string::npos) << ext;
    }
    const test::ProcessResult valid =
        runTool("xmllint", {"--nonet", "--noout", "--schema", kFixtures + "gpx11.xsd", dir.file("trip.gpx")});
    EXPECT_EQ(valid.status, 0) << valid.err;
    const std::string gpx = test::readFile(dir.file("trip.gpx"));
    // The first point keeps its position, elevation and time; only <sat> is missing.
    EXPECT_NE(gpx.find(R"(<trkpt lat="39.986400" lon="-0.051300"><ele>12</ele><time>2024-05-18T08:00:00Z</time></trkpt>)"),
              std::string::npos) << gpx;
    EXPECT_NE(gpx.find("<sat>8</sat>"), std::string::npos) << gpx;
    const std::string kml = test::readFile(dir.file("trip.kml"));
    // The satellites array gets an empty value for the first point, so its values stay aligned
    // with the coordinates.
    EXPECT_NE(kml.find("<gx:SimpleArrayData name=\"satellites\">\n<gx:value></gx:value>\n<gx:value>8</gx:value>\n"),
              std::string::npos) << kml;
    const test::ProcessResult track =
        runTool("gpsbabel", {"-t", "-i", "gpx", "-f", dir.file("trip.gpx"), "-o", "unicsv,utc=0", "-F", "-"});
    const auto rows = csvRows(track.out);
    ASSERT_EQ(rows.size(), 2u) << track.out << track.err;
    ASSERT_EQ(rows[0].count("Satellites"), 1u) << track.out;
    // gpsbabel prints the column but leaves it empty for the first point.
    EXPECT_EQ(rows[0].at("Satellites"), "") << "no satellites for the first point";
    EXPECT_EQ(rows[1].at("Satellites"), "8");
    for (const char* command : {"stats", "plot"}) {
        const test::ProcessResult r = cli({command, log});
        EXPECT_EQ(r.status, 0) << command << ": " << r.err;
        // stats and plot count the value left out with the same message.
        EXPECT_EQ(r.err, std::string("zentrav-cli ") + command + ":" + counted) << command;
    }
}

// A gx:Track takes a valid date-time for every coordinate: points without a time (a blank HORA, a
// log without FECHA and HORA) go to LineStrings of their own, and every position is read back.
TEST(TrackCommands, PointsWithoutATimeMakeValidKml) {
    test::TempDir dir;
    test::writeTable(dir.file("mixed.dbf"), test::gpsFields(),
                     {test::gpsRecord("20240518", "08:00:00", "39.986400", "-0.051300"),
                      test::gpsRecord("20240518", "", "39.987000", "-0.050000"),
                      test::gpsRecord("20240518", "", "39.987500", "-0.049000"),
                      test::gpsRecord("20240518", "08:00:30", "39.988125", "-0.046715"),
                      test::gpsRecord("", "08:01:00", "39.989000", "-0.045000"),
                      test::gpsRecord("20240518", "08:01:30", "39.990000", "-0.044000")});
    // Raw records: the first byte is the dBASE deletion flag, a space for live records, followed
    // by two 10-character fields.
    test::writeTable(dir.file("untimed.dbf"), {{"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6}},
                     {"  39.986400 -0.051300", "  39.987000 -0.050000", "  39.987500 -0.049000"});
    const struct {
        const char* log;
        int timed;     // positions in the gx:Track, each with its time
        int untimed;   // positions of the LineStrings (a run of one point gives it twice)
        int features;  // the placemarks GDAL reads
    } cases[] = {{"mixed.dbf", 3, 3 + 1, 2}, {"untimed.dbf", 0, 3, 1}};
    for (const auto& c : cases) {
        const std::string kml = dir.file(std::string(c.log) + ".kml");
        const test::ProcessResult r = cli({"export", "-o", kml, dir.file(c.log)});
        ASSERT_EQ(r.status, 0) << c.log << ": " << r.err;
        const std::string text = test::readFile(kml);
        // An empty <when> would not be a valid date-time in a gx:Track.
        EXPECT_EQ(text.find("<when></when>"), std::string::npos) << c.log << ":\n" << text;
        const test::ProcessResult wellFormed = runTool("xmllint", {"--nonet", "--noout", kml});
        EXPECT_EQ(wellFormed.status, 0) << c.log << ": " << wellFormed.err;
        // Every <when> of the file a date-time, one per coordinate of its track.
        const std::string whens = c.timed > 0 ? xpath(kml, "//*[local-name()='when']/text()") : "";
        const std::vector<std::string> times = splitLines(whens);
        EXPECT_EQ(static_cast<int>(times.size()), c.timed) << c.log << ": " << whens;
        // 20 characters is yyyy-mm-ddThh:mm:ssZ.
        for (const std::string& t : times) EXPECT_EQ(t.size(), 20u) << c.log << ": " << t;
        // One gx:coord per <when>, so the times and positions of the track pair up.
        EXPECT_EQ(xpath(kml, "count(//*[local-name()='coord'])"), std::to_string(c.timed)) << c.log;

        const test::ProcessResult track = runTool("gpsbabel", {"-t", "-i", "kml", "-f", kml, "-o", "unicsv,utc=0", "-F", "-"});
        EXPECT_EQ(track.status, 0) << c.log << ": " << track.err;
        const auto rows = csvRows(track.out);
        // gpsbabel reads the gx:Track and the LineStrings as track points, so the rows count timed
        // and untimed positions together.
        ASSERT_EQ(static_cast<int>(rows.size()), c.timed + c.untimed) << c.log << ": " << track.out;
        int withTime = 0;
        // count() guards against gpsbabel leaving the Time column out.
        for (const auto& row : rows) withTime += row.count("Time") && !row.at("Time").empty();
        EXPECT_EQ(withTime, c.timed) << c.log << ": gpsbabel reads the times of the track";
        const std::map<std::string, int> layers = layerCounts(kml);
        // A single layer, whose placemarks are counted.
        ASSERT_EQ(layers.size(), 1u) << c.log;
        EXPECT_EQ(layers.begin()->second, c.features) << c.log;
    }
}

TEST(TrackCommands, PicturesOfTheTrip) {
    test::TempDir dir;
    makeLogs(dir);
    const test::ProcessResult svg =
        cli({"plot", "--markers", dir.file("marker.dbf"), "-o", dir.file("trip.svg"), dir.file("gps.dbf")});
    ASSERT_EQ(svg.status, 0) << svg.err;
    const test::ProcessResult wellFormed = runTool("xmllint", {"--nonet", "--noout", dir.file("trip.svg")});
    EXPECT_EQ(wellFormed.status, 0) << wellFormed.err;
    const std::string text = test::readFile(dir.file("trip.svg"));
    // The caption starts with the table's name and its record count.
    const std::string caption = ">gps: " + std::to_string(recordCount(dir.file("gps.dbf"))) + " points, ";
    for (const std::string& label : {std::string(">IM99<"), std::string(">IN90<"), std::string(">JN00<"),
                                     std::string(">JM09<"), std::string(">start<"), std::string(">end<"),
                                     std::string(">2 km<"), std::string(">Benicàssim - Voramar - café<"),
                                     std::string(">Desert de les Palmes - mirador<"), caption,
                                     std::string(" km, 2024-05-18 08:12:00 to 08:50:45 UTC<")})
        EXPECT_NE(text.find(label), std::string::npos) << label;
    // Without -o, plot writes the same SVG to standard output, byte for byte.
    EXPECT_EQ(cli({"plot", "--markers", dir.file("marker.dbf"), dir.file("gps.dbf")}).out, text)
        << "SVG on standard output";

    // PNG through the painter module, built with the GUI; without it, a clear error and no file.
    const test::ProcessResult png = cli({"plot", "-o", dir.file("trip.PNG"), dir.file("gps.dbf")});
    // Which branch runs depends on whether the painter module was built next to zentrav-cli.
    if (access(test::builtProgram("zentrav-png.so").c_str(), F_OK) != 0) {
        EXPECT_EQ(png.status, 1);
        EXPECT_NE(png.err.find("falta el módulo de dibujo de Qt"), std::string::npos) << png.err;
        EXPECT_NE(access(dir.file("trip.PNG").c_str(), F_OK), 0);
    } else {
        ASSERT_EQ(png.status, 0) << png.err;
        EXPECT_EQ(png.err, "") << "Qt says nothing on the way";
        const std::string bytes = test::readFile(dir.file("trip.PNG"));
        ASSERT_GT(bytes.size(), 24u);
        // The eight-byte PNG signature.
        EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
        // Reads a 4-byte big-endian number, the byte order PNG uses.
        const auto be32 = [&](std::size_t at) {
            return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                   (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
        };
        // After the signature, the IHDR chunk's length and type come first, so its width sits at
        // byte 16 and its height at byte 20: 800 by 600.
        EXPECT_EQ(be32(16), 800u);
        EXPECT_EQ(be32(20), 600u);
    }

    // A table with no records has nothing to draw, so plot ends with status 1.
    test::writeTable(dir.file("empty.dbf"), test::gpsFields(), {});
    const test::ProcessResult nothing = cli({"plot", "-o", dir.file("empty.svg"), dir.file("empty.dbf")});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find("No hay ninguna posición que dibujar"), std::string::npos) << nothing.err;
}

}  // namespace
}  // namespace zentrav
