// zentrav-cli from outside: what each command prints, its exit status and its usage errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/process.h"

namespace zentrav {
namespace {

struct CliCase {
    std::vector<std::string> args;
    int status;
    std::string out;  // exact standard output
    std::string err;  // a part of standard error
};

void runCases(const std::vector<CliCase>& cases) {
    for (const CliCase& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), c.args);
        ASSERT_TRUE(r.exited) << line;
        EXPECT_EQ(r.status, c.status) << line;
        if (c.status == 0) {
            EXPECT_EQ(r.out, c.out) << line;
        }
        EXPECT_NE(r.err.find(c.err), std::string::npos) << line << "\n" << r.err;
        if (c.status != 0) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << line << "\n" << r.err;
        }
    }
}

TEST(Cli, AngleCommands) {
    runCases({
        {{"dms", "39.4375"}, 0, "39 26 15\n", ""},
        {{"dms", "-0.5"}, 0, "-0 30 0\n", ""},
        {{"dms", "39.01"}, 0, "39 0 35.99999999999284\n", ""},
        {{"decimal", "-0", "30", "0"}, 0, "-0.5\n", ""},
        {{"decimal", "0", "30", "0"}, 0, "0.5\n", ""},
        {{"decimal", "2", "47", "30"}, 0, "2.7916666666666665\n", ""},
    });
}

TEST(Cli, LocatorAndPathCommands) {
    runCases({
        {{"locator", "39.4375", "2.7916666666666665"}, 0, "JM19JK\n", ""},
        {{"locator", "-39.4375", "-2.7916666666666665"}, 0, "IF80ON\n", ""},
        {{"locator", "1200", "0"}, 0, "J\xC3\x82" "00AA\n", ""},  // byte 194 beyond the fields, as UTF-8
        {{"position", "JM19JK"}, 0, "39.4375 2.7916666666666665\n", ""},
        {{"position", "IO91WM"}, 0, "51.520833333333336 -0.12500000000000008\n", ""},
        {{"check", "jm19"}, 0, "", ""},
        {{"check", ""}, 0, "", ""},
        {{"check", "SJ19"}, 1, "", "Locator erroneo\n"},
        {{"check", "JM19JKA"}, 1, "", "Locator erroneo\n"},
        {{"path", "JM19", "IN80"}, 0, "523 284 39477 104\n", ""},
        {{"path", "IN80", "JM19"}, 0, "523 100 39477 280\n", ""},
        {{"path", "JM19JK", "JN19IA"}, 0, "1065 360 38935 180\n", ""},
        {{"path", "JM19", "JM18"}, 0, "111 180 39889 0\n", ""},
        {{"path", " jm19", "in80 "}, 0, "523 284 39477 104\n", ""},
        {{"path", "", "JM19"}, 0, "0 0 40000 180\n", ""},
        {{"path", "JM19", "JT19"}, 1, "", "Locator erroneo\n"},
        {{"locator", "1"}, 2, "", "expected 2 arguments"},
        {{"locator", "x1", "0"}, 2, "", "'x1'"},
        {{"locator", "1", "2e"}, 2, "", "'2e'"},
        {{"position"}, 2, "", "expected 1 arguments"},
        {{"check", "JM19", "IN80"}, 2, "", "'IN80'"},
        {{"path", "JM19", "IN80", "JM18"}, 2, "", "'JM18'"},
    });
    const test::ProcessResult wrong = test::run(test::builtProgram("zentrav-cli"), {"path", "SJ19", "IN80"});
    EXPECT_EQ(wrong.out, "") << "nothing computed for a wrong locator";
    EXPECT_EQ(wrong.err, "Locator erroneo\n");
}

// Every numeric argument reads the usual forms of a number, exponents included: a script passes
// computed values as its language prints them.
TEST(Cli, NumbersInEveryUsualForm) {
    runCases({
        {{"locator", "1e-12", "113.09566209785774"}, 0, "OJ60NA\n", ""},
        {{"locator", "3.94375E+1", "2.7916666666666665"}, 0, "JM19JK\n", ""},
        {{"locator", "+39.4375", ".5"}, 0, "JM09GK\n", ""},
        {{"locator", "1", "2e5"}, 0, "ZJ01AA\n", ""},  // beyond the range: characters go on, as ever
        {{"locator", "1", "1e-400"}, 0, "JJ01AA\n", ""},  // below the smallest double: zero
        {{"dms", "3.94375e1"}, 0, "39 26 15\n", ""},
        {{"dms", "-5E-1"}, 0, "-0 30 0\n", ""},
        {{"dms", "-1e-400"}, 0, "-0 0 0\n", ""},
        {{"decimal", "-0e0", "3e1", "0"}, 0, "-0.5\n", ""},
        {{"decimal", "2", "4.7E+1", "3e1"}, 0, "2.7916666666666665\n", ""},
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
        {{"position", "jm19jk"}, 0, "39.4375 2.7916666666666665\n", ""},
        {{"position", "JN18DU46"}, 0, "48.860416666666666 2.2875\n", ""},
        {{"position", "JN18du46wq"}, 0, "48.86119791666667 2.291145833333333\n", ""},
        {{"position", "JM19JY"}, 1, "", "Locator erroneo: character 6 of a locator is A to X\n"},
        {{"position", "JM19J"}, 1, "", "Locator erroneo: a locator has 2, 4, 6, 8 or 10 characters, not 5\n"},
    });
}

// Published figures: GeodSolve's manual (JFK to Changi: 003:18:29.9 177:29:09.2 15347628); the
// meridian (40007.863 km all round) and the equator (2 pi a); the rest of the great ellipse
// elsewhere checked by integrating the section numerically.
TEST(Cli, PathOnTheEllipsoid) {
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
         "distance_km 4984.944\nbearing_from 0.00\nbearing_to 180.00\nlong_distance_km 35022.919\n"
         "long_bearing_from 180.00\nlong_bearing_to 0.00\npocket 5000 0 35000 180\npocket_locators JJ00AA JN05AA\n",
         ""},
        {{"path", "--ellipsoid", "0 0", "0 90"},
         0,
         "distance_km 10018.754\nbearing_from 90.00\nbearing_to 270.00\nlong_distance_km 30056.263\n"
         "long_bearing_from 270.00\nlong_bearing_to 90.00\npocket 10001 90 29999 270\n"
         "pocket_locators JJ00AA NJ50AA\n",
         ""},
        {{"path", "--ellipsoid", "48.5 x", "JM19"}, 1, "", "FROM '48.5 x' is not a position: unexpected character 'x'"},
        {{"path", "--ellipsoid", "JM19", "91 0"}, 1, "", "TO '91 0' is not a position: Latitude 91d"},
        {{"path", "--ellipsoid", "JM19"}, 2, "", "FROM left out and no home locator set"},
        {{"path", "--frobnicate", "JM19", "IN80"}, 2, "", "'--frobnicate'"},
        {{"path", "JM19", "39.5 3"}, 1, "", "Locator erroneo"},  // the pocket rules take locators only
    });
}

TEST(Cli, ConvertWritesEveryForm) {
    runCases({
        // GeoConvert's manual: 38SMB4488 is 33:20:03.25N 044:24:13.06E, 38n 444500 3688500.
        {{"convert", "38SMB4488"},
         0,
         "form mgrs\ndecimal 33.334235085 44.403627848\ndms 33\xC2\xB0" "20'03.25\"N 044\xC2\xB0" "24'13.06\"E\n"
         "locator6 LM23EI\nlocator8 LM23EI80\nlocator10 LM23EI80KF\nutm 38N 444500 3688500\n"
         "mgrs 38SMB4450088500\n",
         ""},
        // The arguments are one text; GeoConvert: 48.85819383792 2.29448924523, 31UDQ4825111932.
        {{"convert", "31N", "448251", "5411932"},
         0,
         "form utm\ndecimal 48.858193838 2.294489245\ndms 48\xC2\xB0" "51'29.50\"N 002\xC2\xB0" "17'40.16\"E\n"
         "locator6 JN18DU\nlocator8 JN18DU55\nlocator10 JN18DU55IX\nutm 31N 448251 5411932\n"
         "mgrs 31UDQ4825111932\n",
         ""},
        {{"convert", "--json", "31N 448251 5411932"},
         0,
         "{\"form\":\"utm\",\"lat\":48.85819383792175,\"lon\":2.294489245230151,"
         "\"dms\":\"48\xC2\xB0" "51'29.50\\\"N 002\xC2\xB0" "17'40.16\\\"E\",\"locator6\":\"JN18DU\","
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

TEST(Cli, UsageErrorsQuoteTheBadToken) {
    runCases({
        {{"dms", "abc"}, 2, "", "'abc'"},
        {{"dms", "1", "2"}, 2, "", "'2'"},
        {{"dms"}, 2, "", "expected 1 arguments"},
        {{"decimal", "1", "x1", "0"}, 2, "", "'x1'"},
        {{"frobnicate"}, 2, "", "'frobnicate'"},
        {{}, 2, "", "no command"},
    });
    const test::ProcessResult help = test::run(test::builtProgram("zentrav-cli"), {"dms", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: zentrav-cli dms ANGLE"), std::string::npos);
}

}  // namespace
}  // namespace zentrav
