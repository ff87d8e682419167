// SPDX-License-Identifier: GPL-3.0-or-later
// zentrav-cli dbf: a table's header and records as JSON lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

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

// Things under a table's name that are no table say what they are, word for word, in every
// command that reads a table; a pipe does not hold the command (nobody ever writes to it here).
TEST(TableCli, AFolderOrAPipeIsNamedForWhatItIs) {
    test::TempDir dir;
    const std::string folder = dir.file("logs.dbf");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string pipe = dir.file("pipe.dbf");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"dbf", folder}, "zentrav-cli dbf: No se puede abrir el fichero: es una carpeta: " + folder + "\n"},
        {{"dbf", dir.path()}, "zentrav-cli dbf: No se puede abrir el fichero: es una carpeta: " + dir.path() + "\n"},
        {{"dbf", pipe}, "zentrav-cli dbf: No se puede abrir el fichero: no es un fichero normal: " + pipe + "\n"},
        {{"export", folder}, "zentrav-cli export: No se puede abrir el fichero: es una carpeta: " + folder + "\n"},
        {{"plot", folder}, "zentrav-cli plot: No se puede abrir el fichero: es una carpeta: " + folder + "\n"},
        {{"stats", folder}, "zentrav-cli stats: No se puede abrir el fichero: es una carpeta: " + folder + "\n"},
        {{"stats", pipe}, "zentrav-cli stats: No se puede abrir el fichero: no es un fichero normal: " + pipe + "\n"},
    };
    for (const auto& c : cases) {
        const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), c.args, {}, std::nullopt, 20000);
        ASSERT_TRUE(r.exited) << ::testing::PrintToString(c.args) << ": it did not end";
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.err, c.message) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "") << ::testing::PrintToString(c.args);
    }
}

// What the program asks of the system to make a file, seen by strace: the data written under a
// temporary name and put on the device, then the name given (never over a table already there),
// then the folder's entry put on the device, so that after a power cut the name holds the whole
// file. For a new log and for an export.
TEST(TableCli, NewFilesReachTheDeviceWithTheirNames) {
    test::TempDir dir;
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    const std::string recording = std::string(ZENTRAV_SOURCE_DIR) + "/tests/track/fixtures/castellon.nmea";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string name;
        const char* rename;  // how the name is given
    } cases[] = {
        {"a new log", {"nmea", "--lines", "--log", "--dir", dir.path(), recording}, "gps.dbf",
         R"re(renameat2\(AT_FDCWD, "([^"]+)", AT_FDCWD, "([^"]+)", RENAME_NOREPLACE\) = 0)re"},
        {"an export", {"export", "-o", dir.file("trip.gpx"), dir.file("gps.dbf")}, "trip.gpx",
         R"re(rename\("([^"]+)", "([^"]+)"\) = 0)re"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-f", "-qq", "-e", "trace=openat,fsync,fdatasync,rename,renameat2,link",
                                         "-o", dir.file("trace"), test::builtProgram("zentrav-cli")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // LeakSanitizer (in the sanitizer build) cannot work under ptrace: it is left out of this run.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::map<std::string, std::string> env = {
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0"}};
        const test::ProcessResult r = test::run("/usr/bin/strace", args, env, std::nullopt, 60000);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        const std::string trace = test::readFile(dir.file("trace"));
        // The steps, in this order.
        const std::string temp = folder + "/." + c.name + ".";
        const std::regex created("openat\\(AT_FDCWD, \"(" + temp + "[^\"]+)\", [^)]*O_CREAT\\|O_EXCL[^)]*\\) = ([0-9]+)");
        const std::regex renamed(c.rename);
        const std::regex folderOpened("openat\\(AT_FDCWD, \"" + folder + "\", [^)]*O_DIRECTORY\\) = ([0-9]+)");
        std::string tempName, tempFd, folderFd;
        const auto synced = [](const std::string& line, const std::string& fd) {
            return line.find(" fsync(" + fd + ") ") != std::string::npos && line.find("= 0") != std::string::npos;
        };
        int step = 0;
        std::stringstream lines(trace);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (step == 0 && std::regex_search(line, m, created)) tempName = m[1], tempFd = m[2], step = 1;
            else if (step == 1 && synced(line, tempFd)) step = 2;
            else if (step == 2 && std::regex_search(line, m, renamed) && m[1] == tempName && m[2] == dir.file(c.name)) step = 3;
            else if (step == 3 && std::regex_search(line, m, folderOpened)) folderFd = m[1], step = 4;
            else if (step == 4 && synced(line, folderFd)) step = 5;
        }
        EXPECT_EQ(step, 5) << c.what << ": the steps seen: " << step
                           << " (1 temporary file made, 2 on the device, 3 named, 4 folder opened, 5 folder on the device)\n"
                           << trace.substr(0, 3000);
    }
}

// The records of a table as zentrav-cli dbf prints them, without their numbers, one a line.
std::vector<std::string> cliRecords(const std::string& path) {
    const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), {"dbf", path});
    EXPECT_EQ(r.status, 0) << path << ": " << r.err;
    std::vector<std::string> records;
    std::stringstream lines(r.out);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) records.push_back(line.substr(line.find(",\"deleted\"")));
    return records;
}

// The records of a table as python3-dbfread reads them (up to the end mark), one a line.
std::string dbfreadRecords(const std::string& path) {
    const char* script =
        "import sys, json, dbfread\n"
        "for r in dbfread.DBF(sys.argv[1], char_decode_errors='strict'):\n"
        "    print(json.dumps([v.isoformat() if hasattr(v, 'isoformat') else v for v in r.values()]))\n";
    const test::ProcessResult r = test::run("/usr/bin/python3", {"-c", script, path});
    EXPECT_EQ(r.status, 0) << path << ": " << r.err;
    return r.out;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Two loggers started together in an empty folder both find no log and create one. The second
// never replaces the table the first made and holds: either each run logs in turn and every
// record of both is on disk, or one is refused (exit status 1, the table in use) and the other's
// records are all there. Read back by zentrav-cli dbf and by python3-dbfread.
TEST(TableCli, TwoLoggersStartedTogetherLoseNothing) {
    if (test::run("/usr/bin/python3", {"-c", "import dbfread"}).status != 0)
        FAIL() << "python3-dbfread is not installed (tools/install-deps installs it)";
    const std::string recording = std::string(ZENTRAV_SOURCE_DIR) + "/tests/track/fixtures/castellon.nmea";
    const auto logger = [&](const std::string& folder) {
        return std::make_unique<test::Process>(test::builtProgram("zentrav-cli"),
                                               std::vector<std::string>{"nmea", "--lines", "--log", "--dir", folder, recording});
    };
    test::TempDir alone;
    const test::ProcessResult one = logger(alone.path())->wait(60000);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::vector<std::string> run = cliRecords(alone.file("gps.dbf"));
    const std::string runRead = dbfreadRecords(alone.file("gps.dbf"));
    ASSERT_GT(run.size(), 80u) << "the recording logs a record a fix";

    int refusals = 0;
    for (int pair = 0; pair < 20; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        test::TempDir dir;
        const std::string log = dir.file("gps.dbf");
        auto first = logger(dir.path());
        auto second = logger(dir.path());
        const test::ProcessResult a = first->wait(60000), b = second->wait(60000);
        ASSERT_TRUE(a.exited && b.exited);
        const std::vector<std::string> records = cliRecords(log);
        const std::string read = dbfreadRecords(log);
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"gps.dbf"}) << "one table, no temporary file";
        if (a.status == 0 && b.status == 0) {
            std::vector<std::string> both = run;
            both.insert(both.end(), run.begin(), run.end());
            EXPECT_EQ(records, both) << "each run in turn, every record of both";
            EXPECT_EQ(read, runRead + runRead);
            continue;
        }
        ++refusals;
        const test::ProcessResult& refused = a.status == 0 ? b : a;
        const test::ProcessResult& logged = a.status == 0 ? a : b;
        EXPECT_EQ(logged.status, 0) << logged.err;
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "zentrav-cli nmea: LOG detenido: no se puede escribir: El fichero está en uso por otro programa: " +
                                   log + "\n");
        EXPECT_EQ(records, run) << "nothing of the run that logged is lost";
        EXPECT_EQ(read, runRead);
    }
    std::printf("%d of 20 pairs: one logger refused, the other's log whole\n", refusals);
}

}  // namespace
}  // namespace zentrav
