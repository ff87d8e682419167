// SPDX-License-Identifier: GPL-3.0-or-later
// home and map: the station's own locator, kept in the settings file, and the azimuthal map of the
// paths from a station (the home locator when none is named).
#include <iostream>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "core/error.h"
#include "core/text.h"
#include "geo/coordinates.h"
#include "geo/extlocator.h"
#include "map/pathmap.h"
#include "platform/config.h"
#include "track/output.h"
#include "track/pngrender.h"

namespace zentrav::cli {

namespace {

// Runs the `home` and `map` commands. `home` with a locator checks it and writes it to the
// settings file. Without one, `home` reads the stored value back, checks it again and prints it.
// `map` parses its options and takes the picture's format from the output file's extension. It
// puts the home locator (from `homeLocatorArg`) in front when zero or one place is named, and
// turns every text into a `MapPlace` before anything is drawn. It then draws, renders to SVG or
// PNG and writes the bytes through `OutputFile`, committing last.
constexpr int kExitFailure = 1;
constexpr const char* kStationSection = "station";
constexpr const char* kHomeKey = "home";
constexpr int kDefaultMapPx = 800;

// A text typed by the user, shown on one line of a message.
std::string shown(std::string text) {
    // Each byte below 0x20 (line ends, tabs, escape) becomes a space so the text stays on one line
    // of the message. The cast keeps bytes of 0x80 and above, which are negative where char is
    // signed, out of the test, so UTF-8 text is left whole.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

// A locator of 2 to 10 characters as `position` checks it, in upper case; nothing, with the reason
// in `fault`, when it is none.
std::optional<std::string> checkedLocator(const std::string& utf8, std::string& fault) {
    // The text is converted from UTF-8, trimmed and upper-cased before the check, so " jn18dq " is
    // checked and returned as "JN18DQ". An empty result from `locatorCentre` means no locator, and
    // `locatorFault` then supplies the reason.
    std::string locator = UPPER(ALLTRIM(fromUtf8(utf8)));
    if (!locatorCentre(locator)) {
        fault = toUtf8(locatorFault(shown(locator)));
        return std::nullopt;
    }
    return locator;
}

// Only the first argument is used; the syntax allows one at most. With it, nothing is printed
// unless the write succeeded. Without it, an empty stored value counts as unset. A stored value
// that is not a locator is reported with the settings file's path instead of being printed. A
// valid one prints upper-cased even when it was stored in lower case.
int homeCommand(const ParsedArgs& parsed) {
    const std::vector<std::string>& args = parsed.arguments();
    if (!args.empty()) {
        std::string fault;
        const std::optional<std::string> locator = checkedLocator(args[0], fault);
        if (!locator) {
            std::cerr << "Locator erroneo: " << fault << "\n";
            return kExitFailure;
        }
        std::string error;
        if (!writeSetting(kStationSection, kHomeKey, *locator, &error)) {
            std::cerr << "zentrav-cli home: " << toUtf8(error) << "\n";
            return kExitFailure;
        }
        printLine(*locator);
        return kExitOk;
    }
    const std::optional<std::string> home = readSetting(kStationSection, kHomeKey);
    if (!home || home->empty()) {
        std::cerr << "zentrav-cli home: no home locator is set (set one with 'zentrav-cli home LOCATOR')\n";
        return kExitFailure;
    }
    std::string fault;
    const std::optional<std::string> locator = checkedLocator(*home, fault);
    if (!locator) {
        std::cerr << "zentrav-cli home: the home locator '" << shown(*home) << "' in " << configPath()
                  << " is not a locator: " << fault << "\n";
        return kExitFailure;
    }
    printLine(*locator);
    return kExitOk;
}

// `places` holds the texts in the order typed: FROM first, then each TO. `output` is absent, or
// "-", when the picture goes to standard output.
struct MapArgs {
    std::vector<std::string> places;
    std::optional<std::string> output;
    PathMapOptions options;
};

// The size starts at kDefaultMapPx and is replaced only when `--size` is given, checked by
// `wholeArg` against the two size constants.
MapArgs parseMapArgs(const ParsedArgs& args) {
    MapArgs m;
    m.places = args.arguments();
    m.output = args.value("-o");
    m.options.size = kDefaultMapPx;
    if (const std::optional<std::string> size = args.value("--size"))
        m.options.size = wholeArg(*size, "a size in pixels", kSmallestMapPx, kLargestMapPx);
    m.options.grid = args.has("--grid");
    return m;
}

// The place a text names, with the text as its name on the map; nothing after the reason on
// standard error.
std::optional<MapPlace> placeOf(const std::string& which, const std::string& text) {
    // `name` is the trimmed text as typed, used as the place's label. Only a text read as a
    // locator is upper-cased, so "jn18" is labelled "JN18", while other position forms keep the
    // user's spelling.
    const PositionReading reading = readPosition(text);
    if (!reading.position) {
        std::cerr << "zentrav-cli map: " << which << " '" << shown(text) << "' is not a position: " << reading.error << "\n";
        return std::nullopt;
    }
    std::string name = toUtf8(ALLTRIM(fromUtf8(text)));
    if (reading.form == PositionForm::Locator) name = toUtf8(UPPER(fromUtf8(name)));
    return MapPlace{*reading.position, name};
}

int mapCommand(const ParsedArgs& args) {
    MapArgs m = parseMapArgs(args);
    // Standard output always gets SVG, so PNG needs a named file. "-o map.jpg" gives extension
    // "jpg" and ends in a usage error. `*m.output` in that message is reached only when a file was
    // named.
    const bool toStdout = !m.output || *m.output == "-";
    const std::string ext = toStdout ? "svg" : extensionOf(*m.output);
    if (ext != "svg" && ext != "png")
        throw UsageError("cannot tell the picture's format from '" + *m.output + "' (name a .svg or .png file)");
    // FROM left out: one place is a target from the home locator, as in 'path TO'; none, the home
    // alone.
    if (m.places.size() <= 1) m.places.insert(m.places.begin(), homeLocatorArg("map"));
    const std::optional<MapPlace> from = placeOf("FROM", m.places[0]);
    if (!from) return kExitFailure;
    std::vector<MapPlace> targets;
    // The first text that is not a position stops the command with status 1, and the texts after
    // it are not read.
    for (std::size_t i = 1; i < m.places.size(); ++i) {
        const std::optional<MapPlace> to = placeOf("TO", m.places[i]);
        if (!to) return kExitFailure;
        targets.push_back(*to);
    }
    // A RuntimeError from drawing, rendering or writing is turned into one line on standard error.
    // Standard output is flushed first so anything already written comes before the message. The
    // description is followed by each error argument's value, joined by ": ".
    try {
        const Drawing drawing = drawPathMap(*from, targets, m.options);
        const std::string bytes = ext == "png" ? renderPng(drawing) : svgOf(drawing);
        OutputFile out(m.output.value_or("-"));
        out.put(bytes);
        out.commit();
        return kExitOk;
    } catch (const RuntimeError& e) {
        std::fflush(stdout);
        std::string text = toUtf8(e.description());
        for (const ErrorArgument& arg : e.arguments()) text += ": " + arg.value;
        std::cerr << "zentrav-cli map: " << text << "\n";
        return kExitFailure;
    }
}

}  // namespace

// Reads the same setting that `home` writes. A missing or empty value is a usage error because
// naming FROM avoids it. A stored value that is not a locator is a runtime error naming `command`
// and the settings file. The result is UTF-8.
std::string homeLocatorArg(const std::string& command) {
    const std::optional<std::string> home = readSetting(kStationSection, kHomeKey);
    if (!home || home->empty())
        throw UsageError("FROM left out and no home locator set (name FROM, or set one with 'zentrav-cli home LOCATOR')");
    std::string fault;
    const std::optional<std::string> locator = checkedLocator(*home, fault);
    // Not a map or a path of somewhere else: the command stops (exit status 1).
    if (!locator)
        throw RuntimeError(fromUtf8(command + ": the home locator '" + shown(*home) + "' in " + configPath() +
                                    " is not a locator: " + fault));
    return toUtf8(*locator);
}

// Each entry is name, one-line summary, help text, syntax and handler. The help text repeats the
// limits the code keeps, such as the default size and the home-locator fallback, and must be
// changed with them.
void addMapCommands(std::vector<Command>& table) {
    table.push_back({"home", "show or set the home locator (FROM when a command leaves it out)",
                     "With a locator of 2 to 10 characters (either case, checked as 'position' checks\n"
                     "it), keeps it as the home locator in the settings file ([station] home=) and\n"
                     "prints it; alone, prints the home locator. 'map' and 'path' take it for a FROM\n"
                     "left out. Exit status 1 when no home locator is set, when the text is no\n"
                     "locator ('Locator erroneo' and the reason on standard error) or when the settings\n"
                     "file cannot be written.",
                     Syntax().argument("LOCATOR", Arity::Optional).extra("(one locator at most)"),
                     homeCommand});
    table.push_back(
        {"map", "the great-circle paths from a station on a map centred on it",
         "Draws the whole earth in the azimuthal equidistant projection centred on FROM (on the\n"
         "WGS84 ellipsoid): every place lies at its bearing from FROM and at its distance, the\n"
         "geodesic's, out to the antipode on the rim. The coastlines and national borders, a\n"
         "ring every 5000 km, the compass points at the rim, and the path to each TO as a\n"
         "straight line from the centre, labelled with its distance (km) and bearing (degrees),\n"
         "those of 'path --ellipsoid'. --grid adds the Maidenhead fields (20 by 10 degrees).\n"
         "FROM and TO are locators or positions in any form 'convert' reads (quote a text with\n"
         "blanks). With one place it is TO, from the home locator (see 'home'); with none, the\n"
         "map of the home locator alone. The picture is square, --size pixels (default 800, 100\n"
         "to 4000). SVG to FILE.svg or standard output; PNG to FILE.png through Qt's painter\n"
         "(needs the module built with the program's GUI). Exit status 1 when a text is not a\n"
         "position or the file cannot be written; 2 when FROM is left out and no home locator\n"
         "is set.",
         Syntax()
             .option("-o", "FILE.svg|FILE.png", "an output file, .svg or .png",
                     "the picture's file (default: SVG to standard output)")
             .brief("FILE")
             .option("--size", "PIXELS", "pixels", "the side of the square picture, 100 to 4000 (default 800)")
             .flag("--grid", "adds the Maidenhead fields")
             .argument("FROM", Arity::Optional)
             .argument("TO", Arity::Any),
         mapCommand});
}

}  // namespace zentrav::cli
