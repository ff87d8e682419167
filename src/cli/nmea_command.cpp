// SPDX-License-Identifier: GPL-3.0-or-later
// nmea: recorded NMEA text fed to the receiver, one read per reception tick, and the receiver's
// members printed after each.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/receiver_cli.h"
#include "gps/tgps.h"
#include "table/workarea.h"

namespace zentrav::cli {

namespace {

// Runs the `nmea` command. It reads FILE, or standard input when FILE is absent or "-", and cuts
// the input with `ReadSource` into lines or fixed-size blocks. Each read is passed to
// `TGps::receive` as one reception tick, and `receiverJson` is printed after every one. The
// receiver is built on manual timers, a poll waiter, recorded messages and no cursors, with DIR as
// the tables' folder. `--log` is switched on before the first tick and `--mark` is added after the
// last. Shutdown runs `End`, closes the tables and the descriptor, then reports long lines and any
// failure.
constexpr int kLargestReadSize = 65536;

// `marker` is set only when `--mark` was given, and then always holds exactly three texts.
struct NmeaOptions {
    bool lines = false;
    int readSize = kGpsReadBytes;
    std::optional<std::string> file;
    std::string dir;  // empty: the program folder
    bool log = false;
    std::optional<std::vector<std::string>> marker;
};

// "T1|T2|T3": up to three texts; the ones left out are empty.
std::vector<std::string> markerTexts(const std::string& token) {
    // Splits on '|' and converts each part from UTF-8: "A|B" gives {"A","B",""}, "A||C" gives
    // {"A","","C"}, and an empty token gives three empty texts. "a|b|c|d" has four parts and is a
    // usage error.
    std::vector<std::string> texts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t bar = token.find('|', at);
        texts.push_back(fromUtf8(token.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    if (texts.size() > 3) throw UsageError("too many texts in '" + token + "' (expected at most \"T1|T2|T3\")");
    texts.resize(3);
    return texts;
}

// Only the first argument is taken as FILE. `--read-size` must lie between 1 and kLargestReadSize,
// and the syntax rejects it together with `--lines`.
NmeaOptions parseNmea(const ParsedArgs& args) {
    NmeaOptions o;
    o.lines = args.has("--lines");
    if (const std::optional<std::string> size = args.value("--read-size"))
        o.readSize = wholeArg(*size, "a read size", 1, kLargestReadSize);
    if (!args.arguments().empty()) o.file = args.arguments()[0];
    o.dir = args.value("--dir").value_or("");
    o.log = args.has("--log");
    if (const std::optional<std::string> mark = args.value("--mark")) o.marker = markerTexts(*mark);
    return o;
}

int runNmea(const ParsedArgs& args) {
    const NmeaOptions o = parseNmea(args);
    // Descriptor 0 is standard input; it is used when no FILE is named, and it is never closed at
    // the end. O_CLOEXEC keeps an opened file from being inherited by any process started later.
    int fd = 0;
    if (o.file && *o.file != "-") {
        fd = open(o.file->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::cerr << "zentrav-cli nmea: cannot read '" << *o.file << "': " << std::strerror(errno) << "\n";
            return kExitFailure;
        }
    }
    ReadSource source(fd, o.lines, o.readSize);
    ManualTimers timers;
    PollPortWaiter waiter;
    RecordingMessages messages;
    NoCursors cursors;
    TGps gps(GpsPlatform{timers, waiter, messages, cursors, o.dir});
    if (o.log) gps.Log(true);
    // One tick a read, as if the reception timer had run after each. A log that cannot be written
    // ends the run: what was logged before stays in the table.
    bool failed = false;
    // Standard output is flushed after every object so a reader on a pipe sees each tick as it
    // happens. A log failure breaks out before the next read, and the marker step is then skipped.
    while (std::optional<std::string> chunk = source.next()) {
        gps.receive(*chunk);
        std::fputs((receiverJson(gps) + "\n").c_str(), stdout);
        std::fflush(stdout);
        if ((failed = reportLogFailure(gps, "zentrav-cli nmea"))) break;
    }
    // The marker is written only when logging has not failed, and its own write failure is
    // reported the same way.
    if (!failed && o.marker) {
        gps.AddMarker((*o.marker)[0], (*o.marker)[1], (*o.marker)[2]);
        failed = reportLogFailure(gps, "zentrav-cli nmea");
    }
    // The receiver is ended and the tables closed before the exit status is chosen, so what was
    // logged stays in the tables even when the run fails.
    gps.End();
    closeAllTables();
    if (fd != 0) close(fd);
    // Long lines are reported on every path, including a failed log or read.
    if (source.longLines())
        std::cerr << "zentrav-cli nmea: " << source.longLines() << " line(s) longer than " << kSentenceBytes
                  << " bytes: " << source.skippedBytes() << " bytes skipped beyond their first " << kSentenceBytes << "\n";
    if (failed) return kExitFailure;
    if (source.failed()) {
        std::cerr << "zentrav-cli nmea: read failed: " << std::strerror(errno) << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

// The help text states the read sizes, the line limit and the JSON members that `runNmea` and
// `receiverJson` produce; it must follow them when they change.
void addNmeaCommand(std::vector<Command>& table) {
    table.push_back(
        {"nmea", "feed NMEA text to a receiver and print its members after each tick",
         "Reads FILE (or standard input) as the receiver's port would deliver it, one read per\n"
         "reception tick: with --lines each line, with its line end, is one read; otherwise reads of\n"
         "N bytes (1 to 65536, default 1024). Every sentence the receiver knows (GGA, RMC, GSA, GSV,\n"
         "VTG, GST; any talker: GP, GN, GL, GA, GB...) whose checksum passes is decoded once its line\n"
         "end is in; a sentence cut by the end of a read is finished by the next. Of a line longer\n"
         "than any sentence only the first 1024 bytes are read (the rest is counted on standard\n"
         "error).\n"
         "After each tick one JSON object on one line holds every member of the receiver (aNMEA,\n"
         "cNMEA, cTime, cDate, cLat, cNS, cLong, cEW, nLat, nLong, cLoc, cFix, cSats, cAlt, cSpeed,\n"
         "CMsgErr, nRetry, lGps, lLog) and the sky: \"sky\" with the fix mode (0 before any GSA, 1 no\n"
         "fix, 2 2D, 3 3D), pdop, hdop, vdop, course, errors (lat, lon, alt in metres, from GST) and\n"
         "the satellites in view (gnss, svid, prn, el, az, snr, used), by system then number; null\n"
         "stands for what has no value.\n"
         "--log switches position logging on before the first tick: while a fix is held, each tick\n"
         "that read a sentence appends a record to gps.dbf. --mark adds a marker with up to three\n"
         "texts to marker.dbf after the last tick. The tables are in DIR (default: the program\n"
         "folder, or ZENTRAV_DIR), created when missing and otherwise extended.\n"
         "Exit status 1 when the input cannot be read or a table cannot be written.",
         Syntax()
             .flag("--lines", "each line, with its line end, is one read")
             .option("--read-size", "N", "a read size", "reads of N bytes, 1 to 65536 (default 1024)")
             .excludes("--lines")
             .option("--dir", "DIR", "a folder", "the folder of the tables (default: the program's)")
             .nonEmpty()
             .flag("--log", "logs positions to gps.dbf")
             .option("--mark", "\"T1|T2|T3\"", "\"T1|T2|T3\"", "adds a marker to marker.dbf after the last tick")
             .argument("FILE", Arity::Optional)
             .extra("(one FILE at most)"),
         runNmea});
}

}  // namespace zentrav::cli
