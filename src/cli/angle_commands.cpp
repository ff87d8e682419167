// dms and decimal: the angle conversions between decimal degrees and degrees-minutes-seconds.
#include "cli/cli.h"
#include "geo/angles.h"

namespace zentrav::cli {

void addAngleCommands(std::vector<Command>& table) {
    table.push_back({"dms", "ANGLE", "degrees, minutes and seconds of an angle in decimal degrees",
                     "Prints whole degrees (with the sign; -0 within one degree south or west), whole\n"
                     "minutes and seconds: '39 26 15' for 39.4375, '-0 30 0' for -0.5.",
                     [](const std::vector<std::string>& args) {
                         expectArgs(args, 1, "dms");
                         const double angle = numberArg(args[0], "decimal degrees such as -39.4375").value();
                         printLine(shortestText(DEC2GRA(angle).value()) + " " +
                                   shortestText(DEC2MIN(angle).value()) + " " + shortestText(DEC2SEC(angle).value()));
                         return kExitOk;
                     }});
    table.push_back({"decimal", "DEG MIN SEC", "decimal degrees of degrees, minutes and seconds",
                     "The sign comes from the degrees: '-0 30 0' gives -0.5, '0 30 0' gives 0.5.",
                     [](const std::vector<std::string>& args) {
                         expectArgs(args, 3, "decimal");
                         const Number deg = numberArg(args[0], "whole degrees such as -39");
                         const Number min = numberArg(args[1], "minutes such as 26");
                         const Number sec = numberArg(args[2], "seconds such as 15.5");
                         printLine(shortestText(GRA2DEC(deg, min, sec)));
                         return kExitOk;
                     }});
}

}  // namespace zentrav::cli
