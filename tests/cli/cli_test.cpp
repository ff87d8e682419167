// SPDX-License-Identifier: GPL-3.0-or-later
// zentrav-cli from outside: what each command prints, its exit status and its usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "support/process.h"

namespace zentrav {
namespace {

// One run of the built program: the words it gets and the exit status it must end with. out is
// compared only when that status is 0, and err is only a part to find.
struct CliCase {
    std::vector<std::string> args;
    int status;
    std::string out;  // exact standard output
    std::string err;  // a part of standard error
};

// Each case runs zentrav-cli once. A success must print out exactly. A failure must put err
// somewhere in a standard error of exactly one line; its standard output is not looked at.
void runCases(const std::vector<CliCase>& cases) {
    for (const CliCase& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), c.args);
        // A run that did not exit stops the test, as its status and streams are then not worth
        // comparing.
        ASSERT_TRUE(r.exited) << line;
        EXPECT_EQ(r.status, c.status) << line;
        if (c.status == 0) {
            EXPECT_EQ(r.out, c.out) << line;
        }
        // find("") returns 0, never npos, so an empty err passes whatever the program wrote to
        // standard error.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << line << "\n" << r.err;
        if (c.status != 0) {
            // Exactly one line end: the message is one line, ended.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << line << "\n" << r.err;
        }
    }
}

// Worked: 39.4375 is 39 degrees plus 0.4375*60 = 26.25 minutes, and 0.25*60 = 15 seconds, giving
// "39 26 15". Under one degree the sign stays on the zero degrees ("-0 30 0"), and decimal applies
// that sign to the whole angle, so -0 30 0 is -0.5, while -0 0 0 prints as 0. Results carry 9
// decimals at most: 2 + 47/60 + 30/3600 = 2.7916666… prints as 2.791666667.
TEST(Cli, AngleCommands) {
    runCases({
        {{"dms", "39.4375"}, 0, "39 26 15\n", ""},
        {{"dms", "-0.5"}, 0, "-0 30 0\n", ""},
        // Seconds to 0.0001", degrees to 1e-9, without trailing zeros (not 35.99999999999284 or
        // 59.99640000000909, the binary values' own digits).
        {{"dms", "39.01"}, 0, "39 0 36\n", ""},
        {{"dms", "39.999999"}, 0, "39 59 59.9964\n", ""},
        {{"dms", "-33.8688"}, 0, "-33 52 7.68\n", ""},
        {{"dms", "2.7916666666666665"}, 0, "2 47 30\n", ""},
        // Seconds that round to 60 count as the next minute, and on into the degrees.
        {{"dms", "39.99999999999"}, 0, "40 0 0\n", ""},
        {{"dms", "-0.99999999999"}, 0, "-1 0 0\n", ""},
        {{"dms", "180"}, 0, "180 0 0\n", ""},
        {{"dms", "-180"}, 0, "-180 0 0\n", ""},
        {{"decimal", "-0", "30", "0"}, 0, "-0.5\n", ""},
        {{"decimal", "0", "30", "0"}, 0, "0.5\n", ""},
        {{"decimal", "2", "47", "30"}, 0, "2.791666667\n", ""},
        {{"decimal", "-0", "0", "0"}, 0, "0\n", ""},
        {{"decimal", "179", "59", "59.99"}, 0, "179.999997222\n", ""},
        {{"decimal", "-180", "0", "0"}, 0, "-180\n", ""},
    });
}

TEST(Cli, LocatorAndPathCommands) {
    runCases({
        {{"locator", "39.4375", "2.7916666666666665"}, 0, "JM19JK\n", ""},
        {{"locator", "-39.4375", "-2.7916666666666665"}, 0, "IF80ON\n", ""},
        {{"locator", "0", "180"}, 0, "AJ00AA\n", ""},  // the antimeridian as -180, never SJ00AA
        {{"locator", "90", "0"}, 0, "JS00AA\n", ""},   // the pole's own S, which the check accepts
        {{"locator", "--precision", "10", "90", "180"}, 0, "AS00AA00AA\n", ""},
        {{"position", "JM19JK"}, 0, "39.4375 2.791666667\n", ""},
        {{"position", "IO91WM"}, 0, "51.520833333 -0.125\n", ""},
        {{"check", "jm19"}, 0, "", ""},
        {{"check", ""}, 0, "", ""},
        {{"check", "SJ19"}, 1, "", "Locator erroneo\n"},
        {{"check", "JM19JKA"}, 1, "", "Locator erroneo\n"},
        {{"path", "JM19", "IN80"}, 0, "523 284 39477 104\n", ""},
        {{"path", "IN80", "JM19"}, 0, "523 100 39477 280\n", ""},
        {{"path", "JM19JK", "JN19IA"}, 0, "1065 360 38935 180\n", ""},
        {{"path", "JM19", "JM18"}, 0, "111 180 39889 0\n", ""},
        {{"path", " jm19", "in80 "}, 0, "523 284 39477 104\n", ""},
        {{"path", "JM19", "JT19"}, 1, "", "Locator erroneo\n"},
        {{"locator", "1"}, 2, "", "expected 2 arguments"},
        {{"locator", "x1", "0"}, 2, "", "'x1'"},
        {{"locator", "1", "2e"}, 2, "", "'2e'"},
        {{"position"}, 2, "", "expected 1 arguments"},
        {{"check", "JM19", "IN80"}, 2, "", "'IN80'"},
        {{"path", "JM19", "IN80", "JM18"}, 2, "", "'JM18'"},
    });
    // Run again to see both streams whole. A wrong locator in path prints nothing on standard
    // output, and standard error holds only "Locator erroneo" and a line end, without the
    // command-name prefix the other errors carry.
    const test::ProcessResult wrong = test::run(test::builtProgram("zentrav-cli"), {"path", "SJ19", "IN80"});
    EXPECT_EQ(wrong.out, "") << "nothing computed for a wrong locator";
    EXPECT_EQ(wrong.err, "Locator erroneo\n");
}

// Every numeric argument reads the usual forms of a number, exponents included: a script passes
// computed values as its language prints them.
TEST(Cli, NumbersInEveryUsualForm) {
    // 1e-400 is below the smallest double and reads as zero, keeping the sign of -1e-400 ("-0 0
    // 0"), while 1e400 overflows and is refused as not a number. An exponent mark without digits
    // on both sides, hex, nan, inf and a decimal comma are usage errors (status 2). --precision
    // 1e1 is 10 and --read-size 1e2 is 100; 1.5 is not whole, and 7e4 = 70000 is above 65536.
    runCases({
        {{"locator", "1e-12", "113.09566209785774"}, 0, "OJ60NA\n", ""},
        {{"locator", "3.94375E+1", "2.7916666666666665"}, 0, "JM19JK\n", ""},
        {{"locator", "+39.4375", ".5"}, 0, "JM09GK\n", ""},
        {{"locator", "1", "1e-400"}, 0, "JJ01AA\n", ""},  // below the smallest double: zero
        {{"dms", "3.94375e1"}, 0, "39 26 15\n", ""},
        {{"dms", "-5E-1"}, 0, "-0 30 0\n", ""},
        {{"dms", "-1e-400"}, 0, "-0 0 0\n", ""},
        {{"decimal", "-0e0", "3e1", "0"}, 0, "-0.5\n", ""},
        {{"decimal", "2", "4.7E+1", "3e1"}, 0, "2.791666667\n", ""},
        {{"locator", "--precision", "1e1", "0", "0"}, 0, "JJ00AA00AA\n", ""},
        {{"nmea", "--read-size", "1e2", "/dev/null"}, 0, "", ""},
        {{"dms", "1e400"}, 2, "", "not a number: '1e400'"},
        {{"dms", "1e"}, 2, "", "'1e'"},
        {{"dms", "e5"}, 2, "", "'e5'"},
        {{"dms", "1.2.3"}, 2, "", "'1.2.3'"},
        {{"dms", "nan"}, 2, "", "'nan'"},
        {{"dms", "inf"}, 2, "", "'inf'"},
        {{"dms", "0x10"}, 2, "", "'0x10'"},
        {{"dms", "."}, 2, "", "'.'"},
        {{"dms", "1,5"}, 2, "", "'1,5'"},
        {{"nmea", "--read-size", "1.5"}, 2, "", "not a read size: '1.5' (expected 1 to 65536)"},
        {{"nmea", "--read-size", "7e4"}, 2, "", "not a read size: '7e4' (expected 1 to 65536)"},
    });
}

// --precision sets the locator's length and may come before or after the numbers; any length but
// 4, 6, 8 or 10 is a usage error (status 2). position takes either case and prints the centre:
// "JM" is latitude 30 + 5 and longitude 0 + 10, so "35 10". A letter out of range, or a length of
// 5, is a wrong locator with status 1.
TEST(Cli, LongerLocators) {
    runCases({
        {{"locator", "--precision", "10", "41.714775", "-72.727260"}, 0, "FN31PR21RN\n", ""},
        {{"locator", "41.714775", "-72.727260", "--precision=8"}, 0, "FN31PR21\n", ""},
        {{"locator", "--precision", "6", "39.4375", "2.7916666666666665"}, 0, "JM19JK\n", ""},
        {{"locator", "--precision", "4", "-39.4375", "-2.7916666666666665"}, 0, "IF80\n", ""},
        {{"locator", "--precision", "5", "0", "0"}, 2, "", "not a locator length: '5' (expected 4, 6, 8 or 10)"},
        {{"locator", "--precision", "12", "0", "0"}, 2, "", "'12'"},
        {{"locator", "0", "0", "--precision"}, 2, "", "'--precision' needs a value"},
        {{"locator", "--frobnicate", "0", "0"}, 2, "", "'--frobnicate'"},
        {{"position", "JM"}, 0, "35 10\n", ""},
        {{"position", "jm19"}, 0, "39.5 3\n", ""},
        {{"position", "jm19jk"}, 0, "39.4375 2.791666667\n", ""},
        {{"position", "JN18DU46"}, 0, "48.860416667 2.2875\n", ""},
        {{"position", "JN18du46wq"}, 0, "48.861197917 2.291145833\n", ""},
        {{"position", "JM19JY"}, 1, "", "Locator erroneo: character 6 of a locator is A to X\n"},
        {{"position", "JM19J"}, 1, "", "Locator erroneo: a locator has 2, 4, 6, 8 or 10 characters, not 5\n"},
    });
}

// Published figures: GeodSolve's manual (JFK to Changi: 003:18:29.9 177:29:09.2 15347628); the
// meridian (40007.863 km all round) and the equator (2 pi a); the rest of the great ellipse
// elsewhere checked by integrating the section numerically.
TEST(Cli, PathOnTheEllipsoid) {
    // With --ellipsoid, path prints named lines, and the long way's bearings are the short ones
    // turned by 180 degrees (284.15 and 104.15). The pocket line gives the plain path figures for
    // the locators on the pocket_locators line, six-character ones for coordinates, so 15329 +
    // 24671 = 40000 where the ellipsoid gives 15347.628. FROM may be left out; with no home
    // locator that is a usage error (status 2), and an unreadable position gives status 1.
    runCases({
        {{"path", "--ellipsoid", "JM19", "IN80"},
         0,
         "distance_km 524.142\nbearing_from 284.15\nbearing_to 100.29\nlong_distance_km 39521.433\n"
         "long_bearing_from 104.15\nlong_bearing_to 280.29\npocket 523 284 39477 104\npocket_locators JM19 IN80\n",
         ""},
        {{"path", "--ellipsoid", "40:38:23N 073:46:44W", "01:21:33N 103:59:22E"},
         0,
         "distance_km 15347.628\nbearing_from 3.31\nbearing_to 357.49\nlong_distance_km 24660.366\n"
         "long_bearing_from 183.31\nlong_bearing_to 177.49\npocket 15329 3 24671 183\n"
         "pocket_locators FN30CP OJ11XI\n",
         ""},
        {{"path", "0 0", "45 0", "--ellipsoid"},
         0,
         "distance_km 4984.944\nbearing_from 0\nbearing_to 180\nlong_distance_km 35022.919\n"
         "long_bearing_from 180\nlong_bearing_to 0\npocket 5000 0 35000 180\npocket_locators JJ00AA JN05AA\n",
         ""},
        {{"path", "--ellipsoid", "0 0", "0 90"},
         0,
         "distance_km 10018.754\nbearing_from 90\nbearing_to 270\nlong_distance_km 30056.263\n"
         "long_bearing_from 270\nlong_bearing_to 90\npocket 10001 90 29999 270\n"
         "pocket_locators JJ00AA NJ50AA\n",
         ""},
        // Madrid to Barcelona, pasted as a receiver and a phone give them.
        {{"path", "--ellipsoid", "N40 25.008 W3 42.228", "geo:41.3874,2.1686;u=10"},
         0,
         "distance_km 506.3\nbearing_from 75.8\nbearing_to 259.64\nlong_distance_km 39538.263\n"
         "long_bearing_from 255.8\nlong_bearing_to 79.64\npocket 508 76 39492 256\npocket_locators IN80DK JN11CJ\n",
         ""},
        {{"path", "--ellipsoid", "48.5 x", "JM19"}, 1, "", "FROM '48.5 x' is not a position: unexpected character 'x'"},
        {{"path", "--ellipsoid", "JM19", "91 0"}, 1, "", "TO '91 0' is not a position: Latitude 91d"},
        {{"path", "--ellipsoid", "JM19"}, 2, "", "FROM left out and no home locator set"},
        {{"path", "--frobnicate", "JM19", "IN80"}, 2, "", "'--frobnicate'"},
        {{"path", "JM19", "39.5 3"}, 1, "", "Locator erroneo"},  // the pocket rules take locators only
    });
}

// convert reads its arguments as one text, so "31N 448251 5411932" reads alike as three words or
// as one. It names the form it read and prints the position in each form: degrees to 1e-9, seconds
// to 0.0001, or one object with the same values under --json. A locator with a letter out of
// range, or more than two angles, gives status 1, and line ends show as blanks in the message.
TEST(Cli, ConvertWritesEveryForm) {
    runCases({
        // GeoConvert's manual: 38SMB4488 is 33:20:03.25N 044:24:13.06E, 38n 444500 3688500.
        {{"convert", "38SMB4488"},
         0,
         "form mgrs\ndecimal 33.334235085 44.403627848\ndms 33\xC2\xB0" "20'03.2463\"N 044\xC2\xB0" "24'13.0603\"E\n"
         "locator6 LM23EI\nlocator8 LM23EI80\nlocator10 LM23EI80KF\nutm 38N 444500 3688500\n"
         "mgrs 38SMB4450088500\n",
         ""},
        // The arguments are one text; GeoConvert: 48.85819383792 2.29448924523, 31UDQ4825111932.
        {{"convert", "31N", "448251", "5411932"},
         0,
         "form utm\ndecimal 48.858193838 2.294489245\ndms 48\xC2\xB0" "51'29.4978\"N 002\xC2\xB0" "17'40.1613\"E\n"
         "locator6 JN18DU\nlocator8 JN18DU55\nlocator10 JN18DU55IX\nutm 31N 448251 5411932\n"
         "mgrs 31UDQ4825111932\n",
         ""},
        {{"convert", "--json", "31N 448251 5411932"},
         0,
         "{\"form\":\"utm\",\"lat\":48.858193838,\"lon\":2.294489245,"
         "\"dms\":\"48\xC2\xB0" "51'29.4978\\\"N 002\xC2\xB0" "17'40.1613\\\"E\",\"locator6\":\"JN18DU\","
         "\"locator8\":\"JN18DU55\",\"locator10\":\"JN18DU55IX\",\"utm\":{\"zone\":31,\"hemisphere\":\"N\","
         "\"easting\":448251,\"northing\":5411932},\"mgrs\":\"31UDQ4825111932\"}\n",
         ""},
        {{"convert", "-33.8688", "151.2093"},
         0,
         "form angles\ndecimal -33.8688 151.2093\ndms 33\xC2\xB0" "52'07.68\"S 151\xC2\xB0" "12'33.48\"E\n"
         "locator6 QF56OD\nlocator8 QF56OD51\nlocator10 QF56OD51CL\nutm 56S 334369 6250948\n"
         "mgrs 56HLH3436850948\n",
         ""},
        {{"convert", "hello world"}, 1, "", "'hello world' is not a position: unexpected character 'h'"},
        {{"convert", "JN18DY"}, 1, "", "not a locator: character 6 of a locator is A to X"},
        {{"convert", "48.5\n2.3\n7"}, 1, "", "'48.5 2.3 7' is not a position: more than two angles"},
        {{"convert"}, 2, "", "expected a position"},
        {{"convert", "--xml", "0 0"}, 2, "", "'--xml'"},
    });
}

// A position off the earth, an angle beyond its range and a blank argument are refused with exit
// status 1 and one line that says why, word for word; nothing goes to standard output.
TEST(Cli, OutOfRangeAndBlankInputIsRefused) {
    // In "decimal 180 0 0.01" each part is within its own range, but 180 + 0.01/3600 = 180.0000028
    // is beyond 180, so the whole angle is quoted as typed.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"locator", "91", "0"}, "zentrav-cli locator: latitude '91' out of range (-90 to 90)\n"},
        {{"locator", "-90.000001", "0"}, "zentrav-cli locator: latitude '-90.000001' out of range (-90 to 90)\n"},
        {{"locator", "1200", "0"}, "zentrav-cli locator: latitude '1200' out of range (-90 to 90)\n"},
        {{"locator", "0", "-181"}, "zentrav-cli locator: longitude '-181' out of range (-180 to 180)\n"},
        {{"locator", "0", "180.000001"}, "zentrav-cli locator: longitude '180.000001' out of range (-180 to 180)\n"},
        {{"locator", "1", "2e5"}, "zentrav-cli locator: longitude '2e5' out of range (-180 to 180)\n"},
        {{"locator", "1e308", "1e308"}, "zentrav-cli locator: latitude '1e308' out of range (-90 to 90)\n"},
        {{"locator", "--precision", "10", "0", "200"},
         "zentrav-cli locator: longitude '200' out of range (-180 to 180)\n"},
        {{"locator", "", ""}, "zentrav-cli locator: the latitude is blank\n"},
        {{"locator", "0", " \t"}, "zentrav-cli locator: the longitude is blank\n"},
        {{"dms", "181"}, "zentrav-cli dms: angle '181' out of range (-180 to 180)\n"},
        {{"dms", "-1e308"}, "zentrav-cli dms: angle '-1e308' out of range (-180 to 180)\n"},
        {{"dms", ""}, "zentrav-cli dms: the angle is blank\n"},
        {{"decimal", "1", "60", "0"}, "zentrav-cli decimal: minutes '60' out of range (0 to below 60)\n"},
        {{"decimal", "1", "75", "0"}, "zentrav-cli decimal: minutes '75' out of range (0 to below 60)\n"},
        {{"decimal", "1", "-1", "0"}, "zentrav-cli decimal: minutes '-1' out of range (0 to below 60)\n"},
        {{"decimal", "1", "0", "60"}, "zentrav-cli decimal: seconds '60' out of range (0 to below 60)\n"},
        {{"decimal", "1", "0", "-0.5"}, "zentrav-cli decimal: seconds '-0.5' out of range (0 to below 60)\n"},
        {{"decimal", "180", "0", "0.01"}, "zentrav-cli decimal: angle '180 0 0.01' out of range (-180 to 180)\n"},
        {{"decimal", "-200", "0", "0"}, "zentrav-cli decimal: angle '-200 0 0' out of range (-180 to 180)\n"},
        {{"decimal", "", "30", "0"}, "zentrav-cli decimal: the degrees are blank\n"},
        {{"decimal", "1", " ", "0"}, "zentrav-cli decimal: the minutes are blank\n"},
        {{"decimal", "1", "0", ""}, "zentrav-cli decimal: the seconds are blank\n"},
        {{"path", "", ""}, "zentrav-cli path: FROM is blank (expected a locator such as JM19)\n"},
        {{"path", "", "JM19"}, "zentrav-cli path: FROM is blank (expected a locator such as JM19)\n"},
        {{"path", "JM19", "  "}, "zentrav-cli path: TO is blank (expected a locator such as IN80)\n"},
        {{"path", "--ellipsoid", "", "JM19"}, "zentrav-cli path: FROM '' is not a position: empty text\n"},
        // Longitudes counted eastward all round (0 to 360) are a form positions are written in.
        {{"path", "--ellipsoid", "JM19", "0 361"},
         "zentrav-cli path: TO '0 361' is not a position: longitude 361 is outside -180 to 360\n"},
        {{"path", "--ellipsoid", "-90.5 0", "JM19"},
         "zentrav-cli path: FROM '-90.5 0' is not a position: Latitude -90.5d not in [-90d, 90d]\n"},
    };
    // Each refusal is checked whole: status 1, nothing on standard output, and standard error the
    // program and command name, a colon and the reason. An out-of-range value is quoted as typed
    // ('2e5', '1e308'), not as the number read.
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += "'" + a + "' ";
        const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), c.args);
        ASSERT_TRUE(r.exited) << line;
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_EQ(r.out, "") << line;
        EXPECT_EQ(r.err, c.err) << line;
    }
}

// Coordinates as people paste them from maps, receivers, phones and spreadsheets: convert reads
// each to its position (printed to 1e-9 degree), and refuses a text that reads two ways with both.
TEST(Cli, ConvertReadsPastedCoordinates) {
    // Worked: "N40 25.008 W3 42.228" is 40 + 25.008/60 = 40.4168 and 3 + 42.228/60 = 3.7038, made
    // negative by the W; an S makes a latitude negative the same way.
    const struct {
        const char* text;
        const char* read;  // the form and decimal lines
    } cases[] = {
        // Hemisphere letters show where the second angle begins, with or without blanks.
        {"48 51 24 N 2 21 3 E", "form angles\ndecimal 48.856666667 2.350833333\n"},
        {"33 52 04S 151 12 30E", "form angles\ndecimal -33.867777778 151.208333333\n"},
        {"N40 25.008 W3 42.228", "form angles\ndecimal 40.4168 -3.7038\n"},
        {"S33 52.07 E151 12.33", "form angles\ndecimal -33.867833333 151.2055\n"},
        {"40 25 0.48 N, 3 42 13.68 W", "form angles\ndecimal 40.4168 -3.7038\n"},
        {"N40\xC2\xB0" "25.008' W003\xC2\xB0" "42.228'", "form angles\ndecimal 40.4168 -3.7038\n"},
        {"40.4168\xC2\xB0 N, 3.7038\xC2\xB0 W", "form angles\ndecimal 40.4168 -3.7038\n"},
        {"40.4168, -3.7038", "form angles\ndecimal 40.4168 -3.7038\n"},
        // Decimal commas: blanks, a semicolon or a slash between the numbers.
        {"40,4168 -3,7038", "form angles\ndecimal 40.4168 -3.7038\n"},
        {"40,4168;-3,7038", "form angles\ndecimal 40.4168 -3.7038\n"},
        {"40,4168 ; -3,7038", "form angles\ndecimal 40.4168 -3.7038\n"},
        {"48,8584, 2,2945", "form angles\ndecimal 48.8584 2.2945\n"},
        {"48,5 N 2,3 E", "form angles\ndecimal 48.5 2.3\n"},
        {"40 25 0,48 N 3 42 13,68 W", "form angles\ndecimal 40.4168 -3.7038\n"},
        // Without blanks only one comma can separate: next to the sign, or where the other reading
        // is off the earth.
        {"40,4168,-3,7038", "form angles\ndecimal 40.4168 -3.7038\n"},
        {"40,4168,3", "form angles\ndecimal 40.4168 3\n"},
        {"48,2", "form angles\ndecimal 48 2\n"},
        {"40.4168/-3.7038", "form angles\ndecimal 40.4168 -3.7038\n"},
        {"40.4168 / -3.7038", "form angles\ndecimal 40.4168 -3.7038\n"},
        // geo: URIs (RFC 5870).
        {"geo:40.4168,-3.7038", "form geo\ndecimal 40.4168 -3.7038\n"},
        {"geo:48.2010,16.3695,183;crs=wgs84;u=40", "form geo\ndecimal 48.201 16.3695\n"},
        {"GEO:-33.8688,151.2093;U=35;label=opera", "form geo\ndecimal -33.8688 151.2093\n"},
        {"geo:90,0;crs=WGS84", "form geo\ndecimal 90 0\n"},
        {"geo:-0.0,-180", "form geo\ndecimal 0 -180\n"},
        // Degree signs and primes of every form, doubled primes for seconds.
        {"33\xC2\xB0" "52\xE2\x80\xB2" "04\xE2\x80\xB3S 151\xC2\xB0" "12\xE2\x80\xB2" "30\xE2\x80\xB3" "E",
         "form angles\ndecimal -33.867777778 151.208333333\n"},  // 33°52′04″S 151°12′30″E
        {"48\xC2\xB0" "51\xE2\x80\xB2" "29.6\xE2\x80\xB2\xE2\x80\xB2N 2\xC2\xB0" "17\xE2\x80\x99" "40.2"
         "\xE2\x80\x99\xE2\x80\x99" "E",
         "form angles\ndecimal 48.858222222 2.2945\n"},  // 48°51′29.6′′N 2°17’40.2’’E
        {"48\xC2\xBA" "51'29.6''N 2\xCB\x9A" "17'40.2\xE2\x80\x9D" "E",
         "form angles\ndecimal 48.858222222 2.2945\n"},  // 48º51'29.6''N 2˚17'40.2”E
    };
    for (const auto& c : cases) {
        // Each pasted text goes to convert as its single argument, blanks, commas and all.
        const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), {"convert", c.text});
        ASSERT_TRUE(r.exited) << c.text;
        EXPECT_EQ(r.status, 0) << c.text << "\n" << r.err;
        // Only the form and decimal lines are compared, since r.out is cut to the length of read;
        // the other forms are not checked here.
        EXPECT_EQ(r.out.substr(0, std::strlen(c.read)), c.read) << c.text;
    }
    // Texts that read two ways, or break a rule, are refused with both readings or the rule. "48,5
    // 2" is 48.5 and 2, or 48 and 5 degrees 2 minutes (5 + 2/60 = 5.033333333). "10,5,20" is 10
    // and 5.2, or 10.5 and 20.
    const struct {
        const char* text;
        const char* reason;
    } refused[] = {
        {"10,5,20",
         "two readings: 10 5.2 or 10.5 20 (write decimal points, or a semicolon between latitude and longitude)"},
        {"48,2,3",
         "two readings: 48 2.3 or 48.2 3 (write decimal points, or a semicolon between latitude and longitude)"},
        {"48,5 2", "two readings: 48.5 2 or 48 5.033333333 (write decimal points, or a semicolon between latitude and "
                   "longitude)"},
        {"40,4168", "longitude 4168 is outside -180 to 360"},
        {"40,4168;-3,7038;5", "more than one semicolon or slash"},
        {"40.4168/-3.7038;5", "more than one semicolon or slash"},
        {"40,41,68;3", "a number with two decimal commas or points"},
        {"40, 4168; 3", "a comma that is no decimal comma beside a semicolon or slash"},
        {"geo:1,2;crs=nad27", "a geo: URI in crs 'nad27', not wgs84"},
        {"geo:1,2;u=abc", "a geo: URI uncertainty 'u=abc', not metres"},
        {"geo:1,2;=x", "a geo: URI parameter ';=x'"},
        {"geo:91,0", "latitude 91 is beyond the pole"},
        {"geo:0,181", "longitude 181 is outside -180 to 180"},
        {"geo:1,2?z=3", "a geo: URI has latitude,longitude[,altitude] in decimal numbers, not '1,2?z=3'"},
        {"geo:1", "a geo: URI has latitude,longitude[,altitude] in decimal numbers, not '1'"},
        {"geo:1e1,2", "a geo: URI has latitude,longitude[,altitude] in decimal numbers, not '1e1,2'"},
        {"geo:+1,2", "a geo: URI has latitude,longitude[,altitude] in decimal numbers, not '+1,2'"},
        {"geo:1,2,3,4", "a geo: URI has latitude,longitude[,altitude] in decimal numbers, not '1,2,3,4'"},
        {"geo: 1,2", "a blank inside a geo: URI"},
    };
    for (const auto& c : refused) {
        const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), {"convert", c.text});
        ASSERT_TRUE(r.exited) << c.text;
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
        // The expected line is built from the text itself: the command prefix, the text quoted,
        // and the reason.
        EXPECT_EQ(r.err, "zentrav-cli convert: '" + std::string(c.text) + "' is not a position: " + c.reason + "\n");
    }
}

// A token that is not a number, or an extra word, is quoted in the message; with no command the
// message says "no command". Each ends with status 2.
TEST(Cli, UsageErrorsQuoteTheBadToken) {
    runCases({
        {{"dms", "abc"}, 2, "", "'abc'"},
        {{"dms", "1", "2"}, 2, "", "'2'"},
        {{"dms"}, 2, "", "expected 1 arguments"},
        {{"decimal", "1", "x1", "0"}, 2, "", "'x1'"},
        {{"frobnicate"}, 2, "", "'frobnicate'"},
        {{}, 2, "", "no command"},
    });
    // --help after a command succeeds and prints that command's usage line on standard output.
    const test::ProcessResult help = test::run(test::builtProgram("zentrav-cli"), {"dms", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: zentrav-cli dms ANGLE"), std::string::npos);
}

// Every command reads its command line by the same rules: --opt VALUE and --opt=VALUE, -- before
// arguments that begin with a hyphen, negative numbers as arguments without it; and says what is
// wrong with one in one line, word for word, with exit status 2.
TEST(Cli, EveryCommandLineByTheSameRules) {
    // -- lets a word that begins with a hyphen reach the command as an argument, where it is then
    // judged as a value. '--json' after -- fails as a position with status 1; '-x' and '--help'
    // after -- fail as numbers with status 2.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;  // exact standard output
        std::string err;  // exact standard error
    } cases[] = {
        {{"locator", "--precision=10", "41.714775", "-72.72726"}, 0, "FN31PR21RN\n", ""},
        {{"locator", "40.4", "-3.7"}, 0, "IN80DJ\n", ""},
        {{"locator", "-33.8688", "--precision", "4", "151.2093"}, 0, "QF56\n", ""},
        {{"locator", "--", "-33.8688", "151.2093"}, 0, "QF56OD\n", ""},
        {{"decimal", "-0", "30", "0"}, 0, "-0.5\n", ""},
        {{"decimal", "--", "-0", "30", "0"}, 0, "-0.5\n", ""},
        {{"dms", "-.5"}, 0, "-0 30 0\n", ""},
        {{"path", "JM19", "IN80"}, 0, "523 284 39477 104\n", ""},
        {{"nmea", "--read-size=1e2", "--", "-"}, 0, "", ""},
        {{"locator", "0", "0", "--precision"}, 2, "", "zentrav-cli locator: '--precision' needs a value (4, 6, 8 or 10)\n"},
        {{"locator", "--precision=5", "0", "0"}, 2, "", "zentrav-cli locator: not a locator length: '5' (expected 4, 6, 8 or 10)\n"},
        {{"locator", "--size", "8", "0", "0"}, 2, "",
         "zentrav-cli locator: unknown option '--size' (expected --precision 4|6|8|10)\n"},
        {{"locator", "--precision", "8", "0", "0", "--precision=10"}, 2, "",
         "zentrav-cli locator: '--precision' given twice (expected once at most)\n"},
        {{"path", "--ellipsoid=yes", "JM19", "IN80"}, 2, "",
         "zentrav-cli path: '--ellipsoid' takes no value (got '--ellipsoid=yes')\n"},
        {{"path"}, 2, "", "zentrav-cli path: expected 1 or 2 arguments, got 0 (try 'zentrav-cli path --help')\n"},
        {{"convert", "--json", "--json", "0 0"}, 2, "", "zentrav-cli convert: '--json' given twice (expected once at most)\n"},
        {{"convert", "--xml", "0 0"}, 2, "", "zentrav-cli convert: unknown option '--xml' (expected --json)\n"},
        {{"convert"}, 2, "", "zentrav-cli convert: expected a position (try 'zentrav-cli convert --help')\n"},
        {{"convert", "--", "--json"}, 1, "", "zentrav-cli convert: '--json' is not a position: unexpected character '-'\n"},
        {{"map", "JM19", "--size=99"}, 2, "", "zentrav-cli map: not a size in pixels: '99' (expected 100 to 4000)\n"},
        {{"map", "--frobnicate", "JM19"}, 2, "",
         "zentrav-cli map: unknown option '--frobnicate' (expected -o FILE, --size PIXELS or --grid)\n"},
        {{"map", "JM19", "-o"}, 2, "", "zentrav-cli map: '-o' needs a value (an output file, .svg or .png)\n"},
        {{"export", "--zip", "gps.dbf"}, 2, "",
         "zentrav-cli export: unknown option '--zip' (expected --format F, --markers FILE, --split-gap SECONDS or -o FILE)\n"},
        {{"export", "--format=shp", "gps.dbf"}, 2, "",
         "zentrav-cli export: unknown format 'shp' (expected gpx, kml, geojson or csv)\n"},
        {{"export", "--split-gap=-5", "gps.dbf"}, 2, "", "zentrav-cli export: not a gap: '-5' (expected seconds, 0 or more)\n"},
        {{"export"}, 2, "", "zentrav-cli export: no log given (try 'zentrav-cli export --help')\n"},
        {{"plot", "a.dbf", "b.dbf"}, 2, "", "zentrav-cli plot: unexpected argument 'b.dbf' (one log at most)\n"},
        {{"plot", "--split-gap", "5", "gps.dbf"}, 2, "",
         "zentrav-cli plot: unknown option '--split-gap' (expected --markers FILE or -o FILE)\n"},
        {{"stats"}, 2, "", "zentrav-cli stats: expected 1 arguments, got 0 (try 'zentrav-cli stats --help')\n"},
        {{"dbf", "a.dbf", "b.dbf"}, 2, "", "zentrav-cli dbf: unexpected argument 'b.dbf'\n"},
        {{"nmea", "--read-size=5", "--lines"}, 2, "", "zentrav-cli nmea: '--lines' and '--read-size' exclude each other\n"},
        {{"nmea", "--dir="}, 2, "", "zentrav-cli nmea: '--dir' needs a value (a folder)\n"},
        {{"nmea", "--mark"}, 2, "", "zentrav-cli nmea: '--mark' needs a value (\"T1|T2|T3\")\n"},
        {{"nmea", "--frob"}, 2, "",
         "zentrav-cli nmea: unknown option '--frob' (expected --lines, --read-size N, --dir DIR, --log or --mark \"T1|T2|T3\")\n"},
        {{"watch", "--ticks=0", "COM4"}, 2, "", "zentrav-cli watch: not a number of ticks: '0' (expected 1 to 100000000)\n"},
        {{"watch"}, 2, "", "zentrav-cli watch: no port given (expected COM1 to COM99)\n"},
        {{"watch", "COM4", "COM5"}, 2, "", "zentrav-cli watch: unexpected argument 'COM5' (one port only)\n"},
        {{"watch", "--follow", "COM4"}, 2, "",
         "zentrav-cli watch: unknown option '--follow' (expected --ticks N, --log or --dir DIR)\n"},
        {{"watch", "--", "-COM4"}, 2, "", "zentrav-cli watch: not a port: '-COM4' (expected COM1 to COM99)\n"},
        {{"gps-sim", "--talker=gp"}, 2, "",
         "zentrav-cli gps-sim: not a talker: 'gp' (expected two capital letters: GP, GN, GL...)\n"},
        {{"gps-sim", "--baud"}, 2, "", "zentrav-cli gps-sim: '--baud' needs a value (a baud rate)\n"},
        {{"gps-sim", "--wait"}, 2, "",
         "zentrav-cli gps-sim: unknown option '--wait' (expected --baud N, --talker XX, --loop or --link PATH)\n"},
        {{"gps-sim", "a.nmea", "b.nmea"}, 2, "", "zentrav-cli gps-sim: unexpected argument 'b.nmea' (one FILE at most)\n"},
        {{"home", "--clear"}, 2, "", "zentrav-cli home: unknown option '--clear' (expected only --help)\n"},
        {{"home", "JM19", "IN80"}, 2, "", "zentrav-cli home: unexpected argument 'IN80' (one locator at most)\n"},
        {{"dms", "-x"}, 2, "", "zentrav-cli dms: unknown option '-x' (expected only --help)\n"},
        {{"dms", "--", "-x"}, 2, "", "zentrav-cli dms: not a number: '-x' (expected decimal degrees such as -39.4375)\n"},
        {{"dms", "--", "--help"}, 2, "",
         "zentrav-cli dms: not a number: '--help' (expected decimal degrees such as -39.4375)\n"},
        // A line end typed into a word does not break the message's one line.
        {{"dms", "1\n2"}, 2, "", "zentrav-cli dms: not a number: '1 2' (expected decimal degrees such as -39.4375)\n"},
        {{"no\nsuch"}, 2, "", "zentrav-cli: unknown command 'no such' (try 'zentrav-cli --help')\n"},
    };
    // Unlike runCases, both streams are compared whole, for successes and failures alike. A line
    // end inside a word is printed as a blank, so "1\n2" shows as '1 2' and the message stays one
    // line.
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += "'" + a + "' ";
        const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), c.args, {}, std::string());
        ASSERT_TRUE(r.exited) << line;
        EXPECT_EQ(r.status, c.status) << line;
        EXPECT_EQ(r.out, c.out) << line;
        EXPECT_EQ(r.err, c.err) << line;
    }
}

// --help anywhere before -- (however wrong the rest) shows the command's help: its usage line and
// the list of its options, each option of the usage line in it.
TEST(Cli, EveryCommandAnswersHelpAnywhere) {
    // Commands are read from the top-level help: the lines after "commands:" up to the first blank
    // line, each name running from column 2 to the next blank.
    const std::string cli = test::builtProgram("zentrav-cli");
    const test::ProcessResult list = test::run(cli, {"--help"});
    std::vector<std::string> commands;
    std::istringstream in(list.out);
    bool inList = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "commands:") inList = true;
        else if (inList && line.empty()) break;
        else if (inList) commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    // At least 16 names must be found, so a change in the list's layout that yields none fails
    // here instead of passing an empty loop.
    ASSERT_GE(commands.size(), 16u) << list.out;
    for (const std::string& command : commands) {
        const test::ProcessResult help = test::run(cli, {command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.err, "") << command;
        // rfind at 0 is a starts-with test: the help must open with this command's usage line, the
        // name followed by a blank.
        ASSERT_EQ(help.out.rfind("usage: zentrav-cli " + command + " ", 0), 0u) << help.out;
        // -h, --help after an argument, after an unknown option and where --dir's value is due
        // must each print exactly the same help as the plain request.
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {command, "-h"}, {command, "x", "--help"}, {command, "--frobnicate", "--help"}, {command, "--dir", "--help"}}) {
            const test::ProcessResult again = test::run(cli, args);
            EXPECT_EQ(again.status, 0) << ::testing::PrintToString(args);
            EXPECT_EQ(again.out, help.out) << ::testing::PrintToString(args);
        }
        const std::string usage = help.out.substr(0, help.out.find('\n'));
        // Options are looked for only after the "\noptions:\n" heading, so the usage line cannot
        // satisfy its own search.
        const std::size_t options = help.out.find("\noptions:\n");
        ASSERT_NE(options, std::string::npos) << help.out;
        std::istringstream words(usage);
        // Trace: "[--lines | --read-size N]" splits into "[--lines", "|", "--read-size" and "N]".
        // Erasing any leading [ and | gives "--lines", "", "--read-size" and "N]". The empty word
        // and "N]" are skipped, a trailing ] is cut, and each option left must begin a line of the
        // list after two blanks.
        for (std::string word; words >> word;) {
            word.erase(0, word.find_first_not_of("[|"));
            if (word.size() < 2 || word[0] != '-') continue;
            word = word.substr(0, word.find(']'));
            EXPECT_NE(help.out.find("\n  " + word + " ", options), std::string::npos) << command << " " << word << "\n" << help.out;
        }
    }
}

}  // namespace
}  // namespace zentrav
