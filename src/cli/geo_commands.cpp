// SPDX-License-Identifier: GPL-3.0-or-later
// locator, position, check, path and convert: the Maidenhead locator, the great circle between two
// locators by the pocket rules, the WGS84 ellipsoid between two positions, and a position written
// in every form.
#include <iostream>
#include <optional>

#include "cli/cli.h"
#include "geo/coordinates.h"
#include "geo/ellipsoid.h"
#include "geo/extlocator.h"
#include "geo/greatcircle.h"
#include "geo/locator.h"

namespace zentrav::cli {

namespace {

// Status 1 is for a command line that parsed but whose content is refused, such as a wrong locator
// or a text that is no position. A usage error thrown as UsageError ends with status 2 instead.
constexpr int kExitFailure = 1;  // a wrong locator, a text that is no position
constexpr int kDefaultLocatorLength = 6;
constexpr int kKmDecimals = 3;  // distances to the metre
constexpr int kBearingDecimals = 2;
constexpr int kWholeMetres = 0;
constexpr double kMetresPerKm = 1000;
// The pocket rules take at most six characters of a locator. Both the home locator and a typed
// locator are cut to this length before they reach the pocket figures.
constexpr std::size_t kPocketLocatorLength = 6;

// The boxes of a check, printed on standard error: the text of each, one line.
class StderrMessages : public Messages {
public:
    // Ignores the box's kind and its last text and writes only the message, converted from program
    // text to UTF-8. It answers false for every box.
    bool show(BoxKind, const std::string& text, const std::string&) override {
        std::cerr << toUtf8(text) << "\n";
        return false;
    }
};

// A text typed by the user, shown on one line of a message.
std::string shown(std::string text) {
    // Every byte below 0x20 (tab, line feed, carriage return, ...) becomes a blank, so 'JM\n19' is
    // quoted as 'JM 19' on one line. Bytes from 0x80 up are left as they are because of the
    // unsigned cast.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

// The shortest decimal text of the number's value, used for the whole kilometres and degrees of
// the pocket figures.
std::string wholeText(const Number& n) { return shortestText(n.value()); }

// A bearing to 0.01 degree within [0, 360): one that rounds up to 360 is 0.
std::string bearingText(double deg) {
    // Rounded to two decimals, 359.996 becomes "360", the same direction as 0, and is printed as
    // "0" to stay within [0, 360). 359.994 stays "359.99".
    const std::string t = decimalText(deg, kBearingDecimals);
    return t == "360" ? "0" : t;
}

// Metres to kilometres to three decimals, that is to the metre: 523456.7 m gives 523.457.
std::string kmText(double metres) { return decimalText(metres / kMetresPerKm, kKmDecimals); }

// A one-line reason on standard error, exit status 1.
int refused(const std::string& command, const std::string& why) {
    // The same shape for every refusal of this file's commands, for example 'zentrav-cli locator:
    // the latitude is blank'.
    std::cerr << "zentrav-cli " << command << ": " << why << "\n";
    return kExitFailure;
}

int locatorCommand(const ParsedArgs& args) {
    int length = kDefaultLocatorLength;
    // N goes through numberArg, so '6', '6.0' and '6e0' all give 6. Any other value, such as '5'
    // or '4.5', is a usage error (status 2) rather than a refusal with status 1.
    if (const std::optional<std::string> value = args.value("--precision")) {
        const double v = numberArg(*value, "a locator length: 4, 6, 8 or 10").value();
        if (v != 4 && v != 6 && v != 8 && v != 10)
            throw UsageError("not a locator length: '" + *value + "' (expected 4, 6, 8 or 10)");
        // The comparison above leaves v at exactly 4, 6, 8 or 10, so the cast loses nothing.
        length = static_cast<int>(v);
    }
    // The syntax declares LAT and LON as single required arguments, so the parser delivers exactly
    // two words here.
    const std::vector<std::string>& rest = args.arguments();
    // A blank LAT or LON is refused here with status 1 and a reason of its own, before numberArg
    // ever sees it.
    if (EMPTY(rest[0])) return refused("locator", "the latitude is blank");
    if (EMPTY(rest[1])) return refused("locator", "the longitude is blank");
    const double lat = numberArg(rest[0], "a latitude in decimal degrees such as 39.4375").value();
    const double lon = numberArg(rest[1], "a longitude in decimal degrees such as -2.5").value();
    // The range checks run on the parsed values, but the message quotes the text as typed:
    // 'locator 91 0' is refused with latitude '91' out of range.
    if (!validLatitude(lat)) return refused("locator", "latitude '" + rest[0] + "' out of range (-90 to 90)");
    if (!validLongitude(lon)) return refused("locator", "longitude '" + rest[1] + "' out of range (-180 to 180)");
    // locatorOf gives program text, which printLine turns into UTF-8.
    printLine(locatorOf(lat, lon, length));
    return kExitOk;
}

int positionCommand(const ParsedArgs& args) {
    // The argument is converted from UTF-8 to program text and passed through ALLTRIM before
    // locatorCentre reads it.
    const std::string locator = ALLTRIM(fromUtf8(args.arguments()[0]));
    const std::optional<GeoPoint> centre = locatorCentre(locator);
    // With no centre, the reason from locatorFault follows 'Locator erroneo' on standard error and
    // the status is 1. Control characters of the typed text are blanked by shown first.
    if (!centre) {
        std::cerr << "Locator erroneo: " << toUtf8(locatorFault(shown(locator))) << "\n";
        return kExitFailure;
    }
    // Latitude first, then longitude, each written by degreesText and separated by one blank.
    printLine(degreesText(centre->lat) + " " + degreesText(centre->lon));
    return kExitOk;
}

int checkCommand(const ParsedArgs& args) {
    // CHKLOC's boxes go to standard error, one line each, and its boolean result alone decides the
    // exit status. The text is only converted from UTF-8; unlike in 'position', ALLTRIM is not
    // applied.
    StderrMessages messages;
    return CHKLOC(fromUtf8(args.arguments()[0]), messages) ? kExitOk : kExitFailure;
}

// The figures of the distance screen for two locator texts: short-path distance and bearing,
// long-path distance and bearing. Nothing, after "Locator erroneo" on standard error, when either
// text is not an acceptable locator: the screen checks each before it computes.
std::optional<std::string> pocketFigures(const std::string& from, const std::string& to) {
    StderrMessages messages;
    // Both texts are checked before RUMBO and DIST run. When FROM fails, TO is not checked at all,
    // so standard error holds the boxes of FROM only.
    if (!CHKLOC(from, messages) || !CHKLOC(to, messages)) return std::nullopt;
    const Number bearing = RUMBO(from, to);
    // The long-path figures are derived from the short-path distance and bearing rather than
    // computed from the locators again.
    const Number distance = DIST(from, to);
    // Four figures on one line separated by blanks, in this order: distance, bearing, long
    // distance, long bearing. For example: '523 284 39477 104'.
    return wholeText(distance) + " " + wholeText(bearing) + " " + wholeText(longPathDistance(distance)) + " " +
           wholeText(longPathBearing(bearing));
}

// The locator text the pocket rules take for a position: a locator as typed (its first six
// characters when longer), any other form through the six-character locator of the position.
std::string pocketLocator(const std::string& arg, const PositionReading& reading) {
    // Callers reach this only after checking reading.position, so the position is present. Any
    // form other than a locator goes through positionLocator of its latitude and longitude.
    if (reading.form != PositionForm::Locator)
        return positionLocator(reading.position->lat, reading.position->lon);
    // A locator keeps its characters as typed, converted and passed through ALLTRIM, then cut to
    // six. 'JM19JK55' gives 'JM19JK', while 'JM19' stays 'JM19'.
    return ALLTRIM(fromUtf8(arg)).substr(0, kPocketLocatorLength);
}

int ellipsoidPathCommand(const std::string& fromArg, const std::string& toArg) {
    // Both texts are read before anything is printed, so a bad TO leaves no partial output.
    const PositionReading from = readPosition(fromArg);
    const PositionReading to = readPosition(toArg);
    // This local refusal shadows the file's refused helper: it names which argument failed, quotes
    // it blanked by shown and adds readPosition's own reason.
    const auto refused = [](const char* which, const std::string& arg, const PositionReading& reading) {
        std::cerr << "zentrav-cli path: " << which << " '" << shown(arg) << "' is not a position: " << reading.error
                  << "\n";
        return kExitFailure;
    };
    if (!from.position) return refused("FROM", fromArg, from);
    if (!to.position) return refused("TO", toArg, to);
    // These locators are printed on the last line, so a script can see which squares the pocket
    // figures describe.
    const std::string fromLocator = pocketLocator(fromArg, from);
    const std::string toLocator = pocketLocator(toArg, to);
    // The pocket figures come before the ellipsoid. When CHKLOC refuses a pocket locator, the
    // command ends with status 1 and prints none of the ellipsoid lines either.
    const std::optional<std::string> pocket = pocketFigures(fromLocator, toLocator);
    if (!pocket) return kExitFailure;
    // The ellipsoid takes the parsed positions, so a locator stands here for the centre of its
    // smallest square, while the pocket figures use at most its first six characters.
    const EllipsoidPath p = ellipsoidPath(*from.position, *to.position);
    // Eight lines, each a name and a value, always in this order.
    printLine("distance_km " + kmText(p.distanceM));
    printLine("bearing_from " + bearingText(p.bearingFrom));
    printLine("bearing_to " + bearingText(p.bearingTo));
    printLine("long_distance_km " + kmText(p.longDistanceM));
    printLine("long_bearing_from " + bearingText(p.longBearingFrom));
    printLine("long_bearing_to " + bearingText(p.longBearingTo));
    printLine("pocket " + *pocket);
    printLine("pocket_locators " + fromLocator + " " + toLocator);
    return kExitOk;
}

int pathCommand(const ParsedArgs& args) {
    const bool ellipsoid = args.has("--ellipsoid");
    // A copy, since FROM may be inserted in front. With only one word given, the syntax gives it
    // to TO, so size 1 means FROM was left out. A home of 'JM19JK55' is inserted whole with
    // --ellipsoid and as 'JM19JK' for the pocket rules.
    std::vector<std::string> rest = args.arguments();
    // FROM left out: the home locator (its first six characters by the pocket rules).
    if (rest.size() == 1) rest.insert(rest.begin(), homeLocatorArg("path").substr(0, ellipsoid ? std::string::npos : kPocketLocatorLength));
    // With --ellipsoid the blank checks below do not apply; each text goes to readPosition as it
    // is.
    if (ellipsoid) return ellipsoidPathCommand(rest[0], rest[1]);
    // The distance screen takes a blank locator as no distance at all; a script that passes one has
    // lost its locator, and is told so rather than given figures.
    if (EMPTY(rest[0])) return refused("path", "FROM is blank (expected a locator such as JM19)");
    if (EMPTY(rest[1])) return refused("path", "TO is blank (expected a locator such as IN80)");
    // Both texts are converted from UTF-8 to program text for CHKLOC, RUMBO and DIST, and only the
    // single line of four figures is printed.
    const std::optional<std::string> pocket = pocketFigures(fromUtf8(rest[0]), fromUtf8(rest[1]));
    if (!pocket) return kExitFailure;
    printLine(*pocket);
    return kExitOk;
}

// Keys come in a fixed order, and numbers are written bare: lat and lon by degreesText, the zone
// as an integer, easting and northing in whole metres. Every text goes through jsonString.
std::string jsonForms(const PositionReading& reading, const PositionForms& f) {
    const UtmReference& u = f.utm;
    return "{\"form\":" + jsonString(formName(reading.form)) + ",\"lat\":" + degreesText(f.position.lat) +
           ",\"lon\":" + degreesText(f.position.lon) + ",\"dms\":" + jsonString(f.dms) +
           ",\"locator6\":" + jsonString(f.locator6) + ",\"locator8\":" + jsonString(f.locator8) +
           ",\"locator10\":" + jsonString(f.locator10) + ",\"utm\":{\"zone\":" + std::to_string(u.zone) +
           ",\"hemisphere\":" + jsonString(u.north ? "N" : "S") +
           ",\"easting\":" + decimalText(u.easting, kWholeMetres) +
           ",\"northing\":" + decimalText(u.northing, kWholeMetres) + "},\"mgrs\":" + jsonString(f.mgrs) + "}";
}

int convertCommand(const ParsedArgs& args) {
    const bool json = args.has("--json");
    const std::vector<std::string>& words = args.arguments();
    // The words are joined by single blanks, so an unquoted 'convert 48 51 24 N 2 21 3 E' reads
    // the same as the quoted text. The Some arity of TEXT ensures words[0] exists.
    std::string text = words[0];
    for (std::size_t k = 1; k < words.size(); ++k) text += " " + words[k];
    const PositionReading reading = readPosition(text);
    // The refusal quotes the joined text, not the separate words.
    if (!reading.position) {
        std::cerr << "zentrav-cli convert: '" << shown(text) << "' is not a position: " << reading.error << "\n";
        return kExitFailure;
    }
    const PositionForms f = formsOf(*reading.position);
    // jsonString already yields UTF-8, so the object goes straight to standard output instead of
    // through printLine, which would convert it again.
    if (json) {
        std::cout << jsonForms(reading, f) << "\n";
        return kExitOk;
    }
    // Eight lines, each a name and a value, with form first. utm uses the text form utmText rather
    // than the separate parts written in the JSON.
    printLine("form " + formName(reading.form));
    printLine("decimal " + degreesText(f.position.lat) + " " + degreesText(f.position.lon));
    printLine("dms " + f.dms);
    printLine("locator6 " + f.locator6);
    printLine("locator8 " + f.locator8);
    printLine("locator10 " + f.locator10);
    printLine("utm " + f.utmText);
    printLine("mgrs " + f.mgrs);
    return kExitOk;
}

}  // namespace

void addGeoCommands(std::vector<Command>& table) {
    // Each entry gives the name, the summary, the help text, the syntax and the function run with
    // the parsed arguments. The brief '4|6|8|10' is how --precision is named when a message lists
    // the options.
    table.push_back({"locator", "Maidenhead locator of a position in decimal degrees",
                     "Latitude first; south and west are negative: 'locator 39.4375 2.7916666666666665'\n"
                     "prints JM19JK. N is the length: 4 (the square), 6 (the default) or 8 and 10, the\n"
                     "extension of VHF contests (positions 7 and 8 digits of 30\" of longitude and 15\" of\n"
                     "latitude, 9 and 10 letters A-X of 1.25\" and 0.625\"). Longitude 180 gives the\n"
                     "locator of -180, the same meridian; latitude 90 has S in position 2, as the check\n"
                     "accepts. Exit status 1 with the reason when either is blank, the latitude is beyond\n"
                     "-90 to 90 or the longitude beyond -180 to 180.",
                     Syntax()
                         .option("--precision", "N", "4, 6, 8 or 10", "the locator's length: 4, 6 (the default), 8 or 10")
                         .brief("4|6|8|10")
                         .argument("LAT")
                         .argument("LON"),
                     locatorCommand});
    table.push_back({"position", "latitude and longitude of the centre of a locator",
                     "A locator of 2 to 10 characters in either case gives the centre of the smallest\n"
                     "square it names (a field, a square, a subsquare, ...), both in decimal degrees to\n"
                     "1e-9 degree without trailing zeros: 'position JM19JK' prints '39.4375 2.791666667',\n"
                     "'position IO91WM' '51.520833333 -0.125'. Exit status 1 after 'Locator erroneo' and\n"
                     "the reason on standard error when the text is no locator.",
                     Syntax().argument("LOCATOR"),
                     positionCommand});
    table.push_back({"check", "whether a typed text is an acceptable locator",
                     "Accepts a blank text and a locator of 2, 4 or 6 characters in either case\n"
                     "(completed with 55LL or LL). Exit status 0 when acceptable, 1 after printing\n"
                     "'Locator erroneo' on standard error.",
                     Syntax().argument("TEXT"),
                     checkCommand});
    // FROM is optional and comes before a required TO, so a single word fills TO. That is why
    // pathCommand takes one argument to mean that FROM was left out.
    table.push_back(
        {"path", "distance and bearing between two locators or positions",
         "Without --ellipsoid, by the pocket rules of the distance screen (a sphere of one\n"
         "nautical mile per minute of arc, whole kilometres and degrees, locators only):\n"
         "short-path distance (km), short-path bearing (degrees), long-path distance and\n"
         "long-path bearing: 'path JM19 IN80' prints '523 284 39477 104'. Exit status 1 with\n"
         "the reason when either is blank, after 'Locator erroneo' on standard error when either\n"
         "is not an acceptable locator.\n"
         "\n"
         "With --ellipsoid, FROM and TO are locators or positions in any form 'convert' reads\n"
         "(quote a text with blanks), and the figures are those of the WGS84 ellipsoid, one a\n"
         "line: distance_km (the geodesic, to the metre), bearing_from (at FROM toward TO) and\n"
         "bearing_to (at TO toward FROM, degrees clockwise from true north, to 0.01 degree),\n"
         "each without trailing zeros; the long path:\n"
         "long_distance_km, the rest of the great ellipse through both (the section of the\n"
         "ellipsoid by the plane through its centre and the two positions; 40007.863 km all\n"
         "round a meridian, 40075.017 km round the equator), the longer of the two arcs the\n"
         "positions cut it into, and long_bearing_from and long_bearing_to, the short path's\n"
         "bearings turned round; then 'pocket' with the four figures of the pocket rules and\n"
         "'pocket_locators' with the locators they were computed for (a locator as typed, its\n"
         "first six characters when longer; another form by the locator of the position). A\n"
         "locator stands for the centre of the smallest square it names, as in 'convert'.\n"
         "Exit status 1 with the reason when either text is not a position.\n"
         "\n"
         "FROM left out is the home locator (see 'home'; its first six characters by the pocket\n"
         "rules).",
         Syntax()
             .flag("--ellipsoid", "on the WGS84 ellipsoid, FROM and TO in any form 'convert' reads")
             .argument("FROM", Arity::Optional)
             .argument("TO"),
         pathCommand});
    // TEXT takes one or more words. With none, the parser reports the message set by missing
    // instead of a count of arguments.
    table.push_back(
        {"convert", "a position in any usual form written in every form",
         "Reads one position (the arguments joined by blanks) and prints, one a line: form (how\n"
         "the text was read: angles, locator, utm, mgrs or geo), decimal (latitude and longitude\n"
         "in signed decimal degrees, to 1e-9 degree), dms (degrees, minutes and seconds to\n"
         "0.0001\" with hemisphere letters), locator6, locator8, locator10, utm (zone and N or S,\n"
         "easting and northing in whole metres; UPS near the poles without a zone) and mgrs (to\n"
         "1 m). Figures are written without trailing zeros. --json prints the same as one JSON\n"
         "object.\n"
         "\n"
         "Accepted: two angles, decimal or degrees-minutes-seconds, with d or a degree sign\n"
         "(\u00b0 \u00ba \u02da), ' or m or a prime (\u2032 \u2019), \" or s (lower case after the minutes)\n"
         "or two primes or a double prime (\u2033 \u201d), or colons; hemisphere letters N S E W before\n"
         "or after each, with or without blanks, or signs; a comma, a semicolon, a slash or\n"
         "blanks between ('39.4375 -2.79', '48\u00b051'29.5\"N 2\u00b017'40.2\"E', 'N40 25.008 W3 42.228',\n"
         "'40:38:23N, 073:46:44W', '48 51 24 N 2 21 3 E', '40.4168/-3.7038'); without letters the\n"
         "latitude comes first. Decimal commas when blanks, a semicolon or a slash separate the\n"
         "numbers ('40,4168 -3,7038', '40,4168;-3,7038'); a text that reads two ways\n"
         "('10,5,20') is refused with both. A geo: URI (RFC 5870: 'geo:40.4168,-3.7038',\n"
         "'geo:48.201,16.3695,183;u=40'; WGS84 only). A locator of 2 to 10 characters (the\n"
         "centre of its smallest square). UTM: '31N 448251 5411932', N or S naming the\n"
         "hemisphere and any other letter C-X the latitude band ('31U 448251 5411932'); UPS:\n"
         "'N 2426774 1530126'. MGRS: '31UDQ4825111932' or '18S UJ 23371 06519' (the centre of\n"
         "the square it names). Exit status 1 with a one-line reason when the text is none of\n"
         "these.",
         Syntax()
             .flag("--json", "every form as one JSON object")
             .argument("TEXT", Arity::Some)
             .missing("expected a position (try 'zentrav-cli convert --help')"),
         convertCommand});
}

}  // namespace zentrav::cli
