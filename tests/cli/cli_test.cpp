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
        if (c.status == 2) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << line;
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
        {{"locator", "1", "2e5"}, 2, "", "'2e5'"},
        {{"position"}, 2, "", "expected 1 arguments"},
        {{"check", "JM19", "IN80"}, 2, "", "'IN80'"},
        {{"path", "JM19", "IN80", "JM18"}, 2, "", "'JM18'"},
    });
    const test::ProcessResult wrong = test::run(test::builtProgram("zentrav-cli"), {"path", "SJ19", "IN80"});
    EXPECT_EQ(wrong.out, "") << "nothing computed for a wrong locator";
    EXPECT_EQ(wrong.err, "Locator erroneo\n");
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
