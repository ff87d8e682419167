#include "core/error.h"

#include <gtest/gtest.h>

#include "support/tempdir.h"

namespace zentrav {
namespace {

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
    EXPECT_EQ(errorReport(error).substr(0, 44), "No se puede abrir el fichero\r\nstack calls:\r\n");
}

TEST(ErrorReport, FileEndsWithByte26AndReplacesAnEarlierOne) {
    test::TempDir dir;
    test::writeFile(dir.file("error.txt"), "an older and much longer report of an earlier run");
    ASSERT_TRUE(writeErrorFile(dir.path(), "fallo\r\n"));
    EXPECT_EQ(test::readFile(dir.file("error.txt")), std::string("fallo\r\n") + char(26));
    EXPECT_FALSE(writeErrorFile(dir.file("missing/"), "x"));
}

}  // namespace
}  // namespace zentrav
