// zentrav-cli dbf: a table's header and records as JSON lines.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/text.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

TEST(TableCli, PrintsHeaderAndRecordsAsJsonLines) {
    test::TempDir dir;
    const std::string path = dir.file("marker.dbf");
    createTable(path, {{"FECHA", 'D', 8, 0}, {"LAT", 'N', 10, 6}, {"SAT", 'N', 1, 0}, {"TXT1", 'C', 12, 0}, {"OK", 'L', 1, 0}});
    useTable(path, "MARKER");
    appendBlank("MARKER");
    replaceField("MARKER", "FECHA", Date::fromYmd(1994, 3, 23));
    replaceField("MARKER", "LAT", -48.1173);
    replaceField("MARKER", "SAT", 8);
    replaceField("MARKER", "TXT1", fromUtf8("Año \"1\"\\\t45º"));
    replaceField("MARKER", "OK", true);
    appendBlank("MARKER");
    replaceField("MARKER", "LAT", 0.5);
    closeAllTables();

    const Date today = Date::today();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", today.year(), today.month(), today.day());
    const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), {"dbf", path});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              std::string("{\"version\":3,\"date\":\"") + date + "\",\"records\":2,\"fields\":["
              "{\"name\":\"FECHA\",\"type\":\"D\",\"length\":8,\"decimals\":0},"
              "{\"name\":\"LAT\",\"type\":\"N\",\"length\":10,\"decimals\":6},"
              "{\"name\":\"SAT\",\"type\":\"N\",\"length\":1,\"decimals\":0},"
              "{\"name\":\"TXT1\",\"type\":\"C\",\"length\":12,\"decimals\":0},"
              "{\"name\":\"OK\",\"type\":\"L\",\"length\":1,\"decimals\":0}]}\n"
              "{\"recno\":1,\"deleted\":false,\"fields\":{\"FECHA\":\"1994-03-23\",\"LAT\":-48.117300,\"SAT\":8,"
              "\"TXT1\":\"Año \\\"1\\\"\\\\\\t45º\",\"OK\":true}}\n"
              "{\"recno\":2,\"deleted\":false,\"fields\":{\"FECHA\":null,\"LAT\":0.500000,\"SAT\":null,"
              "\"TXT1\":\"            \",\"OK\":null}}\n");
}

TEST(TableCli, FilesThatAreNotTablesEndWithStatus1) {
    test::TempDir dir;
    test::writeFile(dir.file("notes.dbf"), "not a table at all, just text\n");
    const struct {
        std::string path;
        const char* message;
    } cases[] = {{dir.file("missing.dbf"), "no existe"}, {dir.file("notes.dbf"), "no es una tabla"}};
    for (const auto& c : cases) {
        const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), {"dbf", c.path});
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.path << ": " << r.err;
        EXPECT_NE(r.err.find(c.path), std::string::npos) << c.path << ": " << r.err;
    }
    EXPECT_EQ(test::run(test::builtProgram("zentrav-cli"), {"dbf"}).status, 2);
}

}  // namespace
}  // namespace zentrav
