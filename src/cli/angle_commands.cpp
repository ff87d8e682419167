// SPDX-License-Identifier: GPL-3.0-or-later
// dms and decimal: the angle conversions between decimal degrees and degrees-minutes-seconds.
#include <iostream>

#include "cli/cli.h"
#include "geo/angles.h"
#include "geo/geopoint.h"

namespace zentrav::cli {

namespace {

// The only failure status these two commands return; success is kExitOk.
constexpr int kExitFailure = 1;  // an angle that is blank or beyond its range
// Upper bound, not included, for both minutes and seconds.
constexpr double kSixty = 60;

// A one-line reason on standard error, exit status 1.
int refused(const char* command, const std::string& why) {
    // For example "zentrav-cli dms: the angle is blank".
    std::cerr << "zentrav-cli " << command << ": " << why << "\n";
    return kExitFailure;
}

// A blank argument is no angle: nothing is computed from it.
bool blank(const std::string& arg) { return EMPTY(arg); }

// Minutes and seconds of arc: from 0 up to, not including, 60 (-0 counts as 0).
bool belowSixty(const Number& n) { return n.value() >= 0 && n.value() < kSixty; }

}  // namespace

// Each entry gives the name, the summary, the help text, the syntax and the handler, in that
// order.
void addAngleCommands(std::vector<Command>& table) {
    table.push_back({"dms", "degrees, minutes and seconds of an angle in decimal degrees",
                     "Prints whole degrees (with the sign; -0 within one degree south or west), whole\n"
                     "minutes and seconds to 0.0001\" without trailing zeros: '39 26 15' for 39.4375,\n"
                     "'-0 30 0' for -0.5, '39 59 59.9964' for 39.999999; seconds that round to 60 count\n"
                     "as the next minute. Exit status 1 with the reason when the angle is blank or\n"
                     "beyond -180 to 180.",
                     Syntax().argument("ANGLE"),
                     [](const ParsedArgs& parsed) {
                         const std::vector<std::string>& args = parsed.arguments();
                         if (blank(args[0])) return refused("dms", "the angle is blank");
                         // The example text given to numberArg differs between the two commands.
                         const double angle = numberArg(args[0], "decimal degrees such as -39.4375").value();
                         // validLongitude is the -180 to 180 check that both commands use.
                         if (!validLongitude(angle))
                             return refused("dms", "angle '" + args[0] + "' out of range (-180 to 180)");
                         // Worked example: 39.4375 has 0.4375 * 60 = 26.25 minutes, and 0.25 * 60
                         // = 15 seconds, so it prints 39 26 15.
                         const RoundedDms d = roundedDms(angle, kArcSecondsDecimals);
                         // Degrees and minutes are printed in their shortest form. Seconds are
                         // printed to kArcSecondsDecimals places.
                         printLine(shortestText(d.degrees.value()) + " " + shortestText(d.minutes.value()) + " " +
                                   decimalText(d.seconds.value(), kArcSecondsDecimals));
                         return kExitOk;
                     }});
    table.push_back({"decimal", "decimal degrees of degrees, minutes and seconds",
                     "The sign comes from the degrees: '-0 30 0' gives -0.5, '0 30 0' gives 0.5. Printed\n"
                     "to 1e-9 degree without trailing zeros ('2 47 30' gives 2.791666667). Exit status 1\n"
                     "with the reason when an argument is blank, minutes or seconds are not from 0 to\n"
                     "below 60, or the angle is beyond -180 to 180.",
                     Syntax().argument("DEG").argument("MIN").argument("SEC"),
                     [](const ParsedArgs& parsed) {
                         const std::vector<std::string>& args = parsed.arguments();
                         // Indexed in the same order as args, so a blank second word reports "the
                         // minutes are blank".
                         const char* names[] = {"degrees", "minutes", "seconds"};
                         // All three words are checked for blanks before any of them is parsed.
                         for (std::size_t i = 0; i < 3; ++i)
                             if (blank(args[i]))
                                 return refused("decimal", std::string("the ") + names[i] + " are blank");
                         const Number deg = numberArg(args[0], "whole degrees such as -39");
                         const Number min = numberArg(args[1], "minutes such as 26");
                         const Number sec = numberArg(args[2], "seconds such as 15.5");
                         // Minutes and seconds are checked on their own before they are combined
                         // with the degrees.
                         if (!belowSixty(min))
                             return refused("decimal", "minutes '" + args[1] + "' out of range (0 to below 60)");
                         if (!belowSixty(sec))
                             return refused("decimal", "seconds '" + args[2] + "' out of range (0 to below 60)");
                         // The degrees are passed as a Number, so the sign of -0 survives: '-0 30
                         // 0' gives -0.5. Example: 2 47 30 gives 2 + 47/60 + 30/3600 =
                         // 2.791666667.
                         const double angle = GRA2DEC(deg, min, sec);
                         // Checked on the total, so '180 0 1' is refused even though each part is
                         // in range.
                         if (!validLongitude(angle))
                             return refused("decimal", "angle '" + args[0] + " " + args[1] + " " + args[2] +
                                                           "' out of range (-180 to 180)");
                         printLine(degreesText(angle));
                         return kExitOk;
                     }});
}

}  // namespace zentrav::cli
