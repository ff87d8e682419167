// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/error.h"

#include <gtest/gtest.h>

#include "support/tempdir.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

// Report lines end in CR LF. Each argument gets a line with its index right-aligned in four places
// inside brackets, then its type letter and value, and a blank line comes before the stack
// heading. Only the prefix is compared because the stack lines depend on where the error was
// raised.
TEST(ErrorReport, LaysOutDescriptionOperationArgumentsAndStack) {
    const RuntimeError error("Error de ancho de datos", "SAT", {{'N', "12"}, {'C', "gps.dbf"}});
    const std::string report = errorReport(error);
    const std::string expected =
        "Error de ancho de datos\r\nSAT\r\n   Args:\r\n     [   1] = N   12\r\n     [   2] = C   gps.dbf\r\n"
        "\r\nstack calls:\r\n";
    EXPECT_EQ(report.substr(0, expected.size()), expected);
}

TEST(ErrorReport, WithoutOperationOrArguments) {
    const RuntimeError error("No se puede abrir el fichero");
    // 44 is the length of the expected text: 28 characters of description, CR LF, the 12 of "stack
    // calls:" and CR LF. With no operation or arguments, no operation line, Args block or blank
    // line appears.
    EXPECT_EQ(errorReport(error).substr(0, 44), "No se puede abrir el fichero\r\nstack calls:\r\n");
}

TEST(ErrorReport, StackNamesTheProgramsOwnRoutinesWithTheirLines) {
    // A fresh temporary directory ensures that missing.dbf does not exist, so the open must throw.
    test::TempDir dir;
    try {
        useTable(dir.file("missing.dbf"), "MISSING");
        FAIL() << "opening a missing table is a run-time error";
    } catch (const RuntimeError& error) {
        ASSERT_FALSE(error.stack().empty());
        bool opener = false;
        // Every stack line must have a positive line number and a bare routine name, with no
        // parameter list, no namespace prefix and no test-framework frames.
        for (const StackLine& line : error.stack()) {
            EXPECT_GT(line.line, 0) << line.routine;
            EXPECT_EQ(line.routine.find('('), std::string::npos) << "no parameter list: " << line.routine;
            EXPECT_EQ(line.routine.find("zentrav::"), std::string::npos) << line.routine;
            EXPECT_EQ(line.routine.find("Test"), std::string::npos) << "only the program's own code: " << line.routine;
            opener = opener || line.routine == "useTable";
        }
        EXPECT_TRUE(opener) << errorReport(error);
        // In the report, each stack routine starts its own line and is followed by an opening
        // parenthesis.
        EXPECT_NE(errorReport(error).find("\r\nuseTable("), std::string::npos);
    }
}

TEST(ErrorReport, FileEndsWithByte26AndReplacesAnEarlierOne) {
    test::TempDir dir;
    // The file is filled first with longer text, so a write that only overwrote the start would
    // leave trailing bytes and fail the comparison.
    test::writeFile(dir.file("error.txt"), "an older and much longer report of an earlier run");
    ASSERT_TRUE(writeErrorFile(dir.path(), "fallo\r\n"));
    EXPECT_EQ(test::readFile(dir.file("error.txt")), std::string("fallo\r\n") + char(26));
    // A directory that does not exist makes writeErrorFile return false; a throw would fail the
    // test.
    EXPECT_FALSE(writeErrorFile(dir.file("missing/"), "x"));
}

}  // namespace
}  // namespace zentrav
