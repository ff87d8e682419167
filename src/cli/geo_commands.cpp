// locator, position, check and path: the Maidenhead locator and the great circle between two
// locators.
#include <iostream>

#include "cli/cli.h"
#include "geo/greatcircle.h"
#include "geo/locator.h"

namespace zentrav::cli {

namespace {

constexpr int kExitWrongLocator = 1;

// The boxes of a check, printed on standard error: the text of each, one line.
class StderrMessages : public Messages {
public:
    bool show(BoxKind, const std::string& text, const std::string&) override {
        std::cerr << toUtf8(text) << "\n";
        return false;
    }
};

std::string wholeText(const Number& n) { return shortestText(n.value()); }

int locatorCommand(const std::vector<std::string>& args) {
    expectArgs(args, 2, "locator");
    const double lat = numberArg(args[0], "a latitude in decimal degrees such as 39.4375").value();
    const double lon = numberArg(args[1], "a longitude in decimal degrees such as -2.5").value();
    printLine(CALLOC(lat, lon));
    return kExitOk;
}

int positionCommand(const std::vector<std::string>& args) {
    expectArgs(args, 1, "position");
    const std::string locator = fromUtf8(args[0]);
    printLine(shortestText(QRA2LAT(locator)) + " " + shortestText(QRA2LON(locator)));
    return kExitOk;
}

int checkCommand(const std::vector<std::string>& args) {
    expectArgs(args, 1, "check");
    StderrMessages messages;
    return CHKLOC(fromUtf8(args[0]), messages) ? kExitOk : kExitWrongLocator;
}

int pathCommand(const std::vector<std::string>& args) {
    expectArgs(args, 2, "path");
    const std::string from = fromUtf8(args[0]);
    const std::string to = fromUtf8(args[1]);
    // The screen checks each locator before it computes; so does the command.
    StderrMessages messages;
    if (!CHKLOC(from, messages) || !CHKLOC(to, messages)) return kExitWrongLocator;
    const Number bearing = RUMBO(from, to);
    const Number distance = DIST(from, to);
    const Number longDistance = longPathDistance(distance);
    printLine(wholeText(distance) + " " + wholeText(bearing) + " " + wholeText(longDistance) + " " +
              wholeText(longPathBearing(bearing)));
    return kExitOk;
}

}  // namespace

void addGeoCommands(std::vector<Command>& table) {
    table.push_back({"locator", "LAT LON", "six-character locator of a position in decimal degrees",
                     "Latitude first; south and west are negative: 'locator 39.4375 2.7916666666666665'\n"
                     "prints JM19JK. No range is checked: positions beyond +-90 or +-180 give characters\n"
                     "outside the locator's alphabet (printed as UTF-8).",
                     locatorCommand});
    table.push_back({"position", "LOCATOR", "latitude and longitude of the centre of a locator's subsquare",
                     "Prints both in decimal degrees, each as the shortest text that reads back to the\n"
                     "same value: 'position JM19JK' prints '39.4375 2.7916666666666665'. The text is used\n"
                     "as given (six characters, upper case); 'check' tells whether it is a locator.",
                     positionCommand});
    table.push_back({"check", "TEXT", "whether a typed text is an acceptable locator",
                     "Accepts a blank text and a locator of 2, 4 or 6 characters in either case\n"
                     "(completed with 55LL or LL). Exit status 0 when acceptable, 1 after printing\n"
                     "'Locator erroneo' on standard error.",
                     checkCommand});
    table.push_back({"path", "FROM TO", "great-circle distance and bearing between two locators",
                     "Prints short-path distance (km), short-path bearing (degrees), long-path distance\n"
                     "and long-path bearing: 'path JM19 IN80' prints '523 284 39477 104'. A blank\n"
                     "locator gives '0 0 40000 180'. Exit status 1 after 'Locator erroneo' on standard\n"
                     "error when either is not an acceptable locator.",
                     pathCommand});
}

}  // namespace zentrav::cli
