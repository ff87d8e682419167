// SPDX-License-Identifier: GPL-3.0-or-later
// export, plot and stats: a position log as a track for other programs, as a picture, and as the
// figures of the trip.
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "core/error.h"
#include "track/export.h"
#include "track/pngrender.h"
#include "track/trackplot.h"
#include "track/tripstats.h"

namespace zentrav::cli {

namespace {

// The exit status of a command that failed while running (a table that cannot be read, a file that
// cannot be written); usage errors are thrown as UsageError and leave these functions instead.
constexpr int kExitFailure = 1;

// The checked options of export and plot; an option not given stays empty, and splitGap keeps
// kDefaultSplitGapSeconds unless --split-gap replaces it.
struct TrackArgs {
    // Always set from the first argument, so later code dereferences it without a check.
    std::optional<std::string> log;
    // Both an absent value and "-" mean standard output (see toStandardOutput).
    std::optional<std::string> output;
    std::optional<std::string> markers;
    // Only read when exporting; for plot it stays empty.
    std::optional<std::string> format;
    // Seconds of gap in time that start a new segment; once checked it is 0 or more.
    double splitGap = kDefaultSplitGapSeconds;
};

// The options of the commands that read a log, checked; plot declares no --format or --split-gap.
TrackArgs trackArgs(const ParsedArgs& args, bool exporting) {
    TrackArgs t;
    // Indexed without a size check, so a call must bring at least one argument.
    t.log = args.arguments()[0];
    t.output = args.value("-o");
    t.markers = args.value("--markers");
    // Plot returns here: its syntax declares neither --format nor --split-gap.
    if (!exporting) return t;
    t.format = args.value("--format");
    // The name is checked before any table is opened, so a bad --format is a usage error rather
    // than exit status 1; runExport looks the name up again knowing it matched.
    if (t.format && !trackFormatNamed(*t.format))
        throw UsageError("unknown format '" + *t.format + "' (expected gpx, kml, geojson or csv)");
    if (const std::optional<std::string> gap = args.value("--split-gap")) {
        t.splitGap = numberArg(*gap, "seconds").value();
        // Only negatives are refused: "-5" is a usage error, while "0" and "300" pass.
        if (t.splitGap < 0) throw UsageError("not a gap: '" + *gap + "' (expected seconds, 0 or more)");
    }
    return t;
}

// Records and figures passed over, on standard error: nothing is left out silently.
void reportLeftOut(const std::string& command, std::uint32_t leftOut, std::uint32_t deleted, const char* what,
                   std::uint32_t unfit = 0) {
    // Each count gives its own line only when it is above 0, with singular or plural chosen by the
    // count; e.g. command "export", leftOut 1 and what "log" print "zentrav-cli export: 1 log
    // record without a position left out".
    if (leftOut > 0)
        std::cerr << "zentrav-cli " << command << ": " << leftOut << " " << what
                  << (leftOut == 1 ? " record" : " records") << " without a position left out\n";
    if (deleted > 0)
        std::cerr << "zentrav-cli " << command << ": " << deleted << " deleted " << what
                  << (deleted == 1 ? " record" : " records") << " skipped\n";
    // markersOf passes 0 for deleted and leaves unfit at its default, so a marker table only ever
    // reports records without a position.
    if (unfit > 0)
        std::cerr << "zentrav-cli " << command << ": " << unfit << " " << what
                  << (unfit == 1 ? " value" : " values") << " out of range (ALT, VEL, SAT) left out of their points\n";
}

// Flushes standard output first, so that what was already printed there comes before the error
// line; only the description goes through toUtf8, and each argument's value is appended after ": "
// as it stands.
int failed(const std::string& command, const RuntimeError& e) {
    std::fflush(stdout);
    std::string text = toUtf8(e.description());
    for (const ErrorArgument& arg : e.arguments()) text += ": " + arg.value;
    std::cerr << "zentrav-cli " << command << ": " << text << "\n";
    return kExitFailure;
}

// No -o and "-o -" both mean standard output.
bool toStandardOutput(const std::optional<std::string>& output) { return !output || *output == "-"; }

// Compares device and inode, so two different paths to one file count as the same; if either stat
// fails, as for an output that does not exist yet, the answer is false.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// An output over one of the tables read would replace a log by its own export.
void refuseOverwritingTables(const TrackArgs& t) {
    // Standard output can never be one of the tables, so there is nothing to compare.
    if (toStandardOutput(t.output)) return;
    // The log is always checked; the marker table only when --markers was given.
    for (const std::optional<std::string>& table : {t.log, t.markers})
        if (table && sameFile(*t.output, *table))
            throw UsageError("'-o " + *t.output + "' is the table '" + *table + "' itself (name another file)");
}

// No --markers gives an empty list without touching any file; otherwise readMarkers counts the
// records without a position into leftOut, which is reported under the command's name.
std::vector<Marker> markersOf(const TrackArgs& t, const std::string& command) {
    if (!t.markers) return {};
    std::uint32_t leftOut = 0;
    std::vector<Marker> markers = readMarkers(*t.markers, leftOut);
    reportLeftOut(command, leftOut, 0, "marker");
    return markers;
}

// All options are checked and the format chosen before any table is opened, so every usage error
// comes before reading; only a RuntimeError from reading or writing becomes exit status 1.
int runExport(const ParsedArgs& args) {
    const TrackArgs t = trackArgs(args, true);
    // GPX is used when --format is absent and the track goes to standard output.
    TrackFormat format = TrackFormat::Gpx;
    // --format wins over the file's extension; the lookup already succeeded in trackArgs, so the
    // result is dereferenced directly.
    if (t.format) format = *trackFormatNamed(*t.format);
    else if (!toStandardOutput(t.output)) {
        // E.g. -o trip.kml without --format gives KML; -o trip.txt gives the usage error below.
        const std::optional<TrackFormat> byName = trackFormatOfFile(*t.output);
        if (!byName)
            throw UsageError("cannot tell the format of '" + *t.output +
                             "' (name a .gpx, .kml, .geojson or .csv file, or give --format)");
        format = *byName;
    }
    // Refused before any file is opened for writing.
    refuseOverwritingTables(t);
    // Tested only once the format is known, since CSV may come from the extension as well as from
    // --format.
    if (format == TrackFormat::Csv && t.markers)
        throw UsageError("'--markers' does not go with CSV (a CSV file holds one table: export the marker table on its own)");
    try {
        // Opening the log and reading the markers both sit inside the try, so a table that cannot
        // be read gives exit status 1.
        TrackLog log(*t.log);
        const std::vector<Marker> markers = markersOf(t, "export");
        // Opened only after both tables are read, so a failure reading them never creates an
        // OutputFile.
        OutputFile out(t.output.value_or("-"));
        const ExportSummary s = exportTrack(log, markers, format, t.splitGap, out);
        // Reached only when exportTrack returned; a throw from it leaves commit uncalled.
        out.commit();
        // The counts come from the export's summary and are reported after the commit.
        reportLeftOut("export", s.leftOut, s.deleted, "log", s.unfit);
        return kExitOk;
    } catch (const RuntimeError& e) {
        return failed("export", e);
    }
}

// The picture's format comes from -o's extension alone; standard output always gets SVG.
int runPlot(const ParsedArgs& args) {
    const TrackArgs t = trackArgs(args, false);
    // E.g. -o trip.png renders through renderPng, while -o trip.pdf is refused below.
    const std::string ext = toStandardOutput(t.output) ? "svg" : extensionOf(*t.output);
    // The message dereferences t.output; this branch is only reached when an output is named,
    // since standard output always gives "svg".
    if (ext != "svg" && ext != "png")
        throw UsageError("cannot tell the picture's format from '" + *t.output + "' (name a .svg or .png file)");
    refuseOverwritingTables(t);
    try {
        TrackLog log(*t.log);
        const std::vector<Marker> markers = markersOf(t, "plot");
        PlotSummary summary;
        const Drawing drawing = plotTrack(log, markers, PlotOptions{}, summary);
        // The whole picture is rendered into memory before the output file is opened, so a
        // rendering failure creates no OutputFile.
        const std::string bytes = ext == "png" ? renderPng(drawing) : svgOf(drawing);
        OutputFile out(t.output.value_or("-"));
        out.put(bytes);
        out.commit();
        // plotTrack filled summary with the counts of records passed over.
        reportLeftOut("plot", summary.leftOut, summary.deleted, "log", summary.unfit);
        return kExitOk;
    } catch (const RuntimeError& e) {
        return failed("plot", e);
    }
}

// Takes no options: it streams each point of the log into TripStats, prints the resulting lines,
// then reports the counts the log itself kept of records passed over.
int runStats(const ParsedArgs& args) {
    try {
        TrackLog log(args.arguments()[0]);
        TripStats stats;
        TrackPoint p;
        while (log.next(p)) stats.add(p);
        for (const std::string& line : stats.lines()) std::cout << line << "\n";
        // Flushed before the warnings, so the figures on standard output come first.
        std::cout.flush();
        reportLeftOut("stats", log.leftOut(), log.deleted(), "log", log.unfit());
        return kExitOk;
    } catch (const RuntimeError& e) {
        return failed("stats", e);
    }
}

}  // namespace

// Appends the three commands to the command table; each entry holds the name, a one-line summary,
// the help text, the syntax to check and the function to run.
void addTrackCommands(std::vector<Command>& table) {

    // Only this syntax declares --format and --split-gap, matching trackArgs reading them only
    // when exporting.
    table.push_back(
        {"export", "a position log as a GPX, KML, GeoJSON or CSV track",
         "Writes the log's records with a position, in record order, as a track: GPX 1.1 (trkpt with\n"
         "ele, time and sat), KML 2.2 (gx:Track with times, altitudes, speed in m/s and satellites),\n"
         "GeoJSON (RFC 7946: a LineString, or a MultiLineString with several segments, times in the\n"
         "\"coordTimes\" property) or CSV (a header line and the table's columns as stored, UTF-8).\n"
         "Times are UTC, from FECHA and HORA. --markers adds the markers of a marker table as\n"
         "waypoints named by their three texts (not in CSV). A gap in time longer than --split-gap\n"
         "seconds (default 300) starts a new segment. Records without a position (blank LAT or LON,\n"
         "or both 0 without satellites) are left out and counted on standard error, as are ALT, VEL\n"
         "and SAT values that fit no number (NaN, infinities, SAT beyond a whole number's range).\n"
         "In KML, points without a time are LineStrings of a second placemark (a gx:Track needs one).\n"
         "The format is that of -o FILE's extension (.gpx, .kml, .geojson or .json, .csv) unless\n"
         "--format names it; without -o (or with -o -) the track goes to standard output, as GPX\n"
         "unless --format says otherwise. The file appears only when the whole export succeeded.\n"
         "Exit status 1 when a table cannot be read or the file cannot be written.",
         Syntax()
             .option("--format", "gpx|kml|geojson|csv", "gpx, kml, geojson or csv",
                     "the format, instead of the one of -o FILE's extension")
             .brief("F")
             .option("--markers", "MARKER.dbf", "a marker table", "the markers of a marker table, as waypoints")
             .brief("FILE")
             .option("--split-gap", "SECONDS", "seconds", "a longer gap in time starts a new segment (default 300)")
             .option("-o", "FILE", "an output file", "the track's file (default: standard output)")
             .argument("GPS.dbf")
             .missing("no log given (try 'zentrav-cli export --help')")
             .extra("(one log at most)"),
         runExport});
    // No --format or --split-gap here, matching trackArgs(args, false).
    table.push_back(
        {"plot", "a picture of a trip over the locator grid",
         "Draws the log's track scaled to fit (equirectangular, the aspect corrected at the mean\n"
         "latitude) over the Maidenhead grid of squares, each labelled with its 4-character locator\n"
         "and the squares the trip visited shaded; start and end marked, the markers labelled, a\n"
         "scale bar in km. SVG to FILE.svg or standard output; PNG to FILE.png through Qt's painter\n"
         "(needs the module built with the program's GUI). Exit status 1 when a table cannot be\n"
         "read, nothing holds a position, or the file cannot be written.",
         Syntax()
             .option("--markers", "MARKER.dbf", "a marker table", "the markers of a marker table, drawn and labelled")
             .brief("FILE")
             .option("-o", "FILE.svg|FILE.png", "an output file", "the picture's file (default: SVG to standard output)")
             .brief("FILE")
             .argument("GPS.dbf")
             .missing("no log given (try 'zentrav-cli plot --help')")
             .extra("(one log at most)"),
         runPlot});
    // The syntax declares no options, so runStats reads only the first argument.
    table.push_back(
        {"stats", "the figures of a trip, one line a fact",
         "Prints the number of points; the time span (UTC); the distance travelled, the sum of the\n"
         "great-circle steps from point to point on the sphere of the distance calculator, in km to\n"
         "0.1; the mean speed (distance over time span) and the receiver's highest speed, in km/h;\n"
         "the bounding box; the 4- and 6-character locators visited, in order of first visit; then\n"
         "each subsquare with the time the trip entered it and the time it spent there (a step\n"
         "from one point to the next counts for the subsquare of the first; steps over 300 s,\n"
         "gaps in the log, count nowhere).\n"
         "Exit status 1 when the table cannot be read.",
         Syntax().argument("GPS.dbf"),
         runStats});
}

}  // namespace zentrav::cli
