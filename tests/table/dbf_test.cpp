// SPDX-License-Identifier: GPL-3.0-or-later
// The table file layer and the log operations on it: the byte layout of created tables, the field
// encodings, appends that survive a crash, the errors that end the program, and an independent
// reader (python3-dbfread) opening what we write.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <cstring>
#include <numeric>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/error.h"
#include "core/text.h"
#include "platform/folder.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "table/dbf.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

// The position log's layout before its SAT field had two digits: a table like any other here.
const std::vector<FieldSpec> kGpsFields = {
    {"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6},
    {"SAT", 'N', 1, 0},   {"ALT", 'N', 5, 0},  {"VEL", 'N', 6, 2},
};

std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Closes every table when a test ends, also when it fails halfway.
struct Areas : ::testing::Test {
    void TearDown() override { closeAllTables(); }
    test::TempDir dir;
};

using Dbf = Areas;

TEST_F(Dbf, CreatedTableHasTheLayoutByteForByte) {
    const std::string path = dir.file("gps.dbf");
    createTable(path, kGpsFields);
    const std::string b = test::readFile(path);
    ASSERT_EQ(b.size(), 259u);  // 258-byte header, no record, the end-of-file mark
    const Date today = Date::today();
    EXPECT_EQ(b[0], 0x03);
    EXPECT_EQ(static_cast<unsigned char>(b[1]), today.year() - 1900);
    EXPECT_EQ(b[2], today.month());
    EXPECT_EQ(b[3], today.day());
    EXPECT_EQ(le32(b, 4), 0u);
    EXPECT_EQ(static_cast<unsigned char>(b[8]) | (static_cast<unsigned char>(b[9]) << 8), 258);
    EXPECT_EQ(static_cast<unsigned char>(b[10]) | (static_cast<unsigned char>(b[11]) << 8), 49);
    EXPECT_EQ(b.substr(12, 17), std::string(17, '\0'));
    EXPECT_EQ(b[29], 0x03) << "the code page: Windows-1252";
    EXPECT_EQ(b.substr(30, 2), std::string(2, '\0'));
    const struct {
        const char* name;
        char type;
        int length, decimals;
    } expected[] = {{"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6},
                    {"SAT", 'N', 1, 0},   {"ALT", 'N', 5, 0},  {"VEL", 'N', 6, 2}};
    for (std::size_t i = 0; i < 7; ++i) {
        const std::string d = b.substr(32 + 32 * i, 32);
        std::string name(expected[i].name);
        name.resize(11, '\0');
        EXPECT_EQ(d.substr(0, 11), name) << expected[i].name;
        EXPECT_EQ(d[11], expected[i].type) << expected[i].name;
        EXPECT_EQ(d.substr(12, 4), std::string(4, '\0')) << expected[i].name;
        EXPECT_EQ(d[16], expected[i].length) << expected[i].name;
        EXPECT_EQ(d[17], expected[i].decimals) << expected[i].name;
        EXPECT_EQ(d.substr(18), std::string(14, '\0')) << expected[i].name;
    }
    EXPECT_EQ(b.substr(256, 3), std::string("\x0D\x00\x1A", 3));
}

// An appended record reaches the file whole, in one write, and is counted only then: when it is
// committed (explicitly, by a move, by the next append or by the close), or at once by appendRecord.
TEST_F(Dbf, AnAppendedRecordIsCountedOnlyWhenWhole) {
    const std::string path = dir.file("gps.dbf");
    createTable(path, kGpsFields);
    const std::string empty = test::readFile(path);
    useTable(path, "GPS");
    appendBlank("gps");
    // The field order of the log: FECHA, HORA, LON, LAT, SAT, ALT, VEL.
    replaceField("GPS", "FECHA", Date::fromYmd(1994, 3, 23));
    replaceField("GPS", "HORA", "12:35:19");
    replaceField("GPS", "LON", Number::computed(11.516667));
    EXPECT_EQ(table("GPS").recordCount(), 1u) << "the program sees its record";
    EXPECT_EQ(test::readFile(path), empty) << "nothing on the disk while the record is being filled";
    replaceField("GPS", "LAT", Number::computed(48.1173));
    replaceField("GPS", "SAT", VAL("08"));
    replaceField("GPS", "ALT", VAL("545.4"));
    replaceField("GPS", "VEL", Number::computed(22.4 * 1.85));
    commitRecord("GPS");
    const std::string first = " 1994032312:35:19 48.117300 11.516667" "8" "  545" " 41.44";
    std::string b = test::readFile(path);
    EXPECT_EQ(le32(b, 4), 1u);
    EXPECT_EQ(b.substr(258), first + "\x1a");

    const struct {
        const char* what;
        void (*commit)();
    } commits[] = {
        {"a move", [] { table("GPS").goTop(); }},
        {"the next append", [] { appendBlank("GPS"); }},
        {"the close", [] { closeArea("GPS"); }},
    };
    std::string expected = first;
    std::uint32_t count = 1;
    for (const auto& c : commits) {
        if (!isAliasOpen("GPS")) useTable(path, "GPS");
        if (table("GPS").recno() != count + 1) appendBlank("GPS");
        replaceField("GPS", "LAT", Number::computed(-48.1173));
        EXPECT_EQ(le32(test::readFile(path), 4), count) << c.what << ": not yet";
        c.commit();
        ++count;
        expected += " " + std::string(16, ' ') + "-48.117300" + std::string(22, ' ');
        b = test::readFile(path);
        EXPECT_EQ(le32(b, 4), count) << c.what;
        EXPECT_EQ(b.substr(258), expected + "\x1a") << c.what;
    }
    EXPECT_EQ(le32(b, 4), 4u);

    useTable(path, "GPS");
    appendRecord("GPS", {{"HORA", "23:59:59"}, {"SAT", 9}});
    b = test::readFile(path);
    EXPECT_EQ(le32(b, 4), 5u) << "appendRecord: on the disk when it returns";
    EXPECT_EQ(b.substr(258 + 4 * 49), " " + std::string(8, ' ') + "23:59:59" + std::string(20, ' ') + "9" +
                                          std::string(11, ' ') + "\x1a");
    EXPECT_THROW(appendRecord("GPS", {{"HORA", "00:00:00"}, {"SAT", "nueve"}}), RuntimeError);
    EXPECT_EQ(test::readFile(path), b) << "a value that cannot be assigned leaves no record behind";
    EXPECT_EQ(table("GPS").recordCount(), 5u);
}

TEST_F(Dbf, FieldEncodings) {
    const std::string path = dir.file("enc.dbf");
    createTable(path, {{"N10_6", 'N', 10, 6}, {"N1", 'N', 1, 0}, {"N5", 'N', 5, 0}, {"N6_2", 'N', 6, 2},
                       {"T5", 'C', 5, 0}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}});
    useTable(path, "ENC");
    appendBlank("ENC");
    commitRecord("ENC");  // each assignment below is then written at once
    const struct {
        const char* field;
        Value value;
        const char* stored;
    } cases[] = {
        {"N10_6", 48.1173, " 48.117300"},
        {"N10_6", -48.1173, "-48.117300"},
        {"N10_6", -121.31419, "-121.31419"},   // one decimal fewer makes it fit
        {"N10_6", -179.9999996, "-180.00000"}, // rounded at the decimals that fit
        {"N10_6", 123456789.5, " 123456790"},  // no decimal fits: the whole part alone
        {"N10_6", 12345678901.0, "          "},  // not even the whole part: blank
        {"N10_6", -0.0000001, "  0.000000"},   // a negative value that rounds to zero has no sign
        {"N1", 8, "8"},
        {"N1", 12, " "},                       // twelve satellites in a field of width 1
        {"N1", 2.5, "3"},                      // half away from zero
        {"N5", 545.5, "  546"},
        {"N5", -9999.4, "-9999"},
        {"N5", 100000, "     "},
        {"N6_2", 41.435, " 41.44"},
        {"N6_2", 999.994, "999.99"},
        {"N6_2", 999.995, "1000.0"},
        {"N6_2", Value(), "      "},
        {"T5", "abc", "abc  "},
        {"T5", "abcdefgh", "abcde"},
        {"T5", std::string("\xE1\xF1", 2), "\xE1\xF1   "},
        {"D", Date::fromYmd(2008, 12, 31), "20081231"},
        {"D", Date(), "        "},
        {"L", true, "T"},
        {"L", false, "F"},
        {"L", Value(), "?"},
    };
    Table& t = table("ENC");
    for (const auto& c : cases) {
        replaceField("ENC", c.field, c.value);
        const int i = t.fieldIndex(c.field);
        EXPECT_EQ(std::string(t.file().rawField(t.record(), i)), c.stored) << c.field << " <- " << valueText(c.value);
        std::string onDisk;
        ASSERT_TRUE(t.file().readRecord(1, onDisk));
        EXPECT_EQ(onDisk, t.record()) << c.field << " <- " << valueText(c.value);
    }
    // Read back through the field values.
    replaceField("ENC", "N10_6", -121.31419);
    replaceField("ENC", "D", Date::fromYmd(2008, 12, 31));
    replaceField("ENC", "T5", "ab");
    EXPECT_DOUBLE_EQ(fieldGet("ENC", "n10_6").number().value(), -121.31419);
    EXPECT_EQ(fieldGet("ENC", "D").date(), Date::fromYmd(2008, 12, 31));
    EXPECT_EQ(fieldGet("ENC", "T5").text(), "ab   ");
    EXPECT_EQ(fieldGet("ENC", "L").type(), 'L');
}

TEST_F(Dbf, WrongFieldOrValueTypeIsARuntimeError) {
    const std::string path = dir.file("t.dbf");
    createTable(path, {{"NAME", 'C', 5, 0}, {"N", 'N', 3, 0}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}});
    useTable(path, "T");
    appendBlank("T");
    const struct {
        const char* field;
        Value value;
    } cases[] = {{"NAME", 5}, {"N", "5"}, {"D", "20080101"}, {"L", 1}, {"MISSING", "x"}};
    for (const auto& c : cases) {
        EXPECT_THROW(replaceField("T", c.field, c.value), RuntimeError) << c.field << " <- " << valueText(c.value);
    }
    EXPECT_THROW(appendBlank("NOPE"), RuntimeError);
    commitRecord("T");
    std::string r;
    ASSERT_TRUE(table("T").file().readRecord(1, r));
    EXPECT_EQ(r, std::string(18, ' '));  // nothing written by the refused assignments
}

TEST_F(Dbf, InvalidStructuresAreRefused) {
    const struct {
        const char* what;
        std::vector<FieldSpec> fields;
    } cases[] = {
        {"no field", {}},
        {"long name", {{"ABCDEFGHIJK", 'C', 1, 0}}},
        {"bad name", {{"1A", 'C', 1, 0}}},
        {"repeated", {{"A", 'C', 1, 0}, {"a", 'N', 2, 0}}},
        {"date length", {{"D", 'D', 6, 0}}},
        {"decimals", {{"N", 'N', 3, 2}}},
        {"type", {{"M", 'M', 10, 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(createTable(dir.file("bad.dbf"), c.fields), RuntimeError) << c.what;
        EXPECT_FALSE(fileExists(dir.file("bad.dbf"))) << c.what;
    }
}

// Failures that end the program leave the file as it was.
TEST_F(Dbf, OpenErrorsLeaveTheFileUntouched) {
    createTable(dir.file("ok.dbf"), kGpsFields);
    const std::string good = test::readFile(dir.file("ok.dbf"));
    std::string badVersion = good;
    badVersion[0] = 0x7F;
    std::string noTerminator = good;
    noTerminator[256] = ' ';
    std::string shortRecord = good;
    shortRecord[10] = 10;  // record length shorter than its fields
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text file", "Hola, esto no es una tabla\r\n"},
        {"cut header", good.substr(0, 40)},
        {"unknown version", badVersion},
        {"no terminator", noTerminator},
        {"record too short", shortRecord},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("bad.dbf");
        test::writeFile(path, c.bytes);
        try {
            useTable(path, "BAD");
            ADD_FAILURE() << c.what << ": opened";
        } catch (const RuntimeError& e) {
            EXPECT_NE(e.description().find(fromUtf8("no es una tabla válida")), std::string::npos) << c.what;
            ASSERT_EQ(e.arguments().size(), 1u) << c.what;
            EXPECT_EQ(e.arguments()[0].value, path) << c.what;
        }
        EXPECT_EQ(test::readFile(path), c.bytes) << c.what;
        EXPECT_FALSE(isAliasOpen("BAD")) << c.what;
    }
    EXPECT_THROW(useTable(dir.file("missing.dbf"), "M"), RuntimeError);
}

TEST_F(Dbf, ExclusiveOpenKeepsOtherProcessesOut) {
    const std::string path = dir.file("gps.dbf");
    createTable(path, kGpsFields);
    {
        // Another process holds the table: the open fails and names the file.
        test::Process holder("/usr/bin/flock", {"-o", "-x", path, "sleep", "300"});
        // Wait until the holder has its lock, however long a busy machine makes it take.
        bool held = false;
        for (int i = 0; i < 6000 && !held; ++i) {
            held = test::run("/usr/bin/flock", {"-n", "-x", path, "true"}).status != 0;
            if (!held) usleep(10000);
        }
        ASSERT_TRUE(held) << "the holder never took its lock";
        try {
            useTable(path, "GPS");
            ADD_FAILURE() << "opened a table that another process holds";
        } catch (const RuntimeError& e) {
            EXPECT_NE(e.description().find(fromUtf8("en uso")), std::string::npos) << e.description();
            EXPECT_EQ(e.arguments().at(0).value, path);
        }
        holder.kill(SIGKILL);
    }
    useTable(path, "GPS");
    EXPECT_EQ(test::run("/usr/bin/flock", {"-n", "-s", path, "true"}).status, 1) << "a shared lock got in";
    EXPECT_THROW(useTable(path, "OTRA"), RuntimeError) << "a second open of the same file";
    closeArea("GPS");
    EXPECT_EQ(test::run("/usr/bin/flock", {"-n", "-x", path, "true"}).status, 0) << "closing released the lock";
}

TEST_F(Dbf, AliasesAndWorkAreas) {
    createTable(dir.file("gps.dbf"), kGpsFields);
    createTable(dir.file("Marker.DBF"), {{"TXT1", 'C', 25, 0}});
    EXPECT_FALSE(isAliasOpen("GPS"));
    EXPECT_EQ(useTable(dir.file("GPS"), "GPS"), 1);  // ".dbf" implied, the case of the name found
    EXPECT_EQ(useTable(dir.file("marker"), "marker"), 2);
    for (const char* alias : {"GPS", "gps", "Gps", "MARKER", "Marker"}) EXPECT_TRUE(isAliasOpen(alias)) << alias;
    EXPECT_EQ(selectedArea(), 2);
    EXPECT_EQ(aliasOf(1), "GPS");
    EXPECT_THROW(useTable(dir.file("gps.dbf"), "Marker"), RuntimeError) << "alias in use";
    EXPECT_EQ(selectArea("gps"), 2);
    EXPECT_EQ(selectedArea(), 1);
    EXPECT_THROW(selectArea("NADA"), RuntimeError);
    closeArea("GPS");
    EXPECT_FALSE(isAliasOpen("GPS"));
    EXPECT_TRUE(isAliasOpen("MARKER"));
    EXPECT_EQ(useTable(dir.file("gps.dbf"), "GPS"), 1) << "the lowest free area again";
    closeAllTables();
    EXPECT_FALSE(isAliasOpen("GPS"));
    EXPECT_FALSE(isAliasOpen("MARKER"));
}

// A compound index file that is not a valid one keeps the table from opening: appending without
// updating it would leave it stale. Neither file is touched.
TEST_F(Dbf, TableWithADamagedCompoundIndexIsRefused) {
    createTable(dir.file("gps.dbf"), kGpsFields);
    const std::string table = test::readFile(dir.file("gps.dbf"));
    test::writeFile(dir.file("gps.CDX"), std::string(1024, '\0'));
    try {
        useTable(dir.file("gps.dbf"), "GPS");
        ADD_FAILURE() << "opened";
    } catch (const RuntimeError& e) {
        EXPECT_NE(e.description().find(fromUtf8("índice")), std::string::npos) << e.description();
        EXPECT_EQ(e.arguments().at(0).value, dir.file("gps.CDX"));
    }
    EXPECT_FALSE(isAliasOpen("GPS"));
    EXPECT_EQ(test::readFile(dir.file("gps.dbf")), table);
    EXPECT_EQ(test::readFile(dir.file("gps.CDX")), std::string(1024, '\0'));
}

// Tables that FoxPro and Visual FoxPro programs made: integer, currency, logical, memo (in a
// companion whose extension is upper case) and NULL fields.
TEST_F(Dbf, FoxProFieldValues) {
    const std::string fixtures = ZENTRAV_SHARED_DIR "/fixtures/cdx/";
    if (test::readFile(fixtures + "table1.dbf").empty()) FAIL() << "the shared fixtures are not there: " << fixtures;
    useTable(fixtures + "products.dbf", "PRODUCTS", OpenMode::Shared);
    useTable(fixtures + "table1.dbf", "TABLE1", OpenMode::Shared);
    useTable(fixtures + "orders.dbf", "ORDERS", OpenMode::Shared);
    const struct {
        const char* alias;
        std::uint32_t recno;
        const char* field;
        Value value;
    } cases[] = {
        {"PRODUCTS", 1, "PRODUCTID", 1},
        {"PRODUCTS", 1, "PRODUCTNAME", fromUtf8("Chai") + std::string(36, ' ')},  // a long name by its first 10
        {"PRODUCTS", 1, "UNITPRICE", 18},
        {"PRODUCTS", 1, "DISCONTINU", false},
        {"PRODUCTS", 26, "PRODUCTNAM", fromUtf8("Gumbär Gummibärchen") + std::string(21, ' ')},
        {"TABLE1", 1, "CHAR1", "Frank" + std::string(15, ' ')},
        {"TABLE1", 1, "MEMO1", "Charlie"},
        {"TABLE1", 1, "MEMO2", "Alice"},
        {"TABLE1", 7, "CHAR2", Value()},  // NULL
        {"TABLE1", 7, "MEMO2", Value()},
        {"ORDERS", 1, "ORDERID", 10248},
        {"ORDERS", 1, "CUSTOMERID", "VINET"},
        {"ORDERS", 1, "ORDERDATE", Date::fromYmd(1996, 7, 4)},
        {"ORDERS", 1, "FREIGHT", Number::literal(32.38, 2)},
    };
    for (const auto& c : cases) {
        Table& t = table(c.alias);
        t.goTo(c.recno);
        const Value v = t.field(c.field);
        EXPECT_TRUE(v == c.value) << c.alias << " " << c.recno << " " << c.field << ": " << valueText(v);
    }
    EXPECT_EQ(table("TABLE1").file().version(), 0x30);
    EXPECT_EQ(table("TABLE1").recordCount(), 8u);
    EXPECT_THROW(table("TABLE1").field("_NullFlags"), RuntimeError) << "the system field is not a field of the table";
}

// A table and an index without write permission are only read, even by the superuser (who is
// let write anything): every write is refused and the files stay as they were.
TEST_F(Dbf, FilesWithoutWritePermissionAreOnlyRead) {
    const std::string path = dir.file("ro.dbf");
    createTable(path, {{"NAME", 'C', 5, 0}});
    useTable(path, "RO");
    appendBlank("RO");
    replaceField("RO", "NAME", "Ana");
    table("RO").createIndex({{"NAME", "NAME", "", false}});
    closeAllTables();
    chmod(path.c_str(), 0444);
    chmod(dir.file("ro.cdx").c_str(), 0444);
    const std::string tableBytes = test::readFile(path), indexBytes = test::readFile(dir.file("ro.cdx"));
    useTable(path, "RO");
    EXPECT_TRUE(table("RO").file().readOnly());
    EXPECT_THROW(appendBlank("RO"), RuntimeError);
    EXPECT_THROW(replaceField("RO", "NAME", "Bea"), RuntimeError);
    EXPECT_THROW(zapTable("RO"), RuntimeError);
    EXPECT_TRUE(table("RO").seek(Value("Ana")));
    closeAllTables();
    EXPECT_EQ(test::readFile(path), tableBytes);
    EXPECT_EQ(test::readFile(dir.file("ro.cdx")), indexBytes);
}

// Prints, for every record that python3-dbfread reads, one line of its values as JSON. The texts
// are decoded by the code page that the table's header declares.
std::string readWithDbfread(const std::string& path) {
    const char* script =
        "import sys, json, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
        "print(json.dumps([[f.name, f.type, f.length, f.decimal_count] for f in t.fields]))\n"
        "for r in t:\n"
        "    print(json.dumps([v.isoformat() if hasattr(v, 'isoformat') else v for v in r.values()],"
        " ensure_ascii=False))\n";
    const test::ProcessResult r = test::run("/usr/bin/python3", {"-c", script, path});
    EXPECT_TRUE(r.exited && r.status == 0) << r.err;
    return r.out;
}

bool haveDbfread() { return test::run("/usr/bin/python3", {"-c", "import dbfread"}).status == 0; }

TEST_F(Dbf, IndependentReaderOpensEveryRecordAndValue) {
    if (!haveDbfread()) FAIL() << "python3-dbfread is not installed (tools/install-deps installs it)";
    const std::string path = dir.file("gps.dbf");
    createTable(path, kGpsFields);
    useTable(path, "GPS");
    const struct {
        Date date;
        const char* hora;
        double lat, lon;
        int sat, alt;
        double vel;
    } rows[] = {{Date::fromYmd(1994, 3, 23), "12:35:19", 48.1173, 11.516667, 8, 545, 41.44},
                {Date::fromYmd(2008, 12, 31), "23:59:59", -33.8688, -121.31419, 12, -10000, 999.995},
                {Date(), "", 0, 0, 0, 0, 0}};
    for (const auto& row : rows) {
        appendRecord("GPS", {{"FECHA", row.date}, {"HORA", row.hora}, {"LON", row.lon}, {"LAT", row.lat},
                             {"SAT", row.sat}, {"ALT", row.alt}, {"VEL", row.vel}});
    }
    createTable(dir.file("marker.dbf"), {{"TXT1", 'C', 25, 0}, {"OK", 'L', 1, 0}});
    useTable(dir.file("marker.dbf"), "MARKER");
    appendBlank("MARKER");
    replaceField("MARKER", "TXT1", fromUtf8("Cañada \"alta\" \\ 45º"));
    replaceField("MARKER", "OK", true);
    appendBlank("MARKER");
    replaceField("MARKER", "TXT1", fromUtf8("Camión, Señal débil"));
    commitRecord("MARKER");
    // Checked while the tables are still open: every committed append is on disk already.
    EXPECT_EQ(readWithDbfread(path),
              "[[\"FECHA\", \"D\", 8, 0], [\"HORA\", \"C\", 8, 0], [\"LAT\", \"N\", 10, 6], [\"LON\", \"N\", 10, 6], "
              "[\"SAT\", \"N\", 1, 0], [\"ALT\", \"N\", 5, 0], [\"VEL\", \"N\", 6, 2]]\n"
              "[\"1994-03-23\", \"12:35:19\", 48.1173, 11.516667, 8, 545, 41.44]\n"
              "[\"2008-12-31\", \"23:59:59\", -33.8688, -121.31419, null, null, 1000.0]\n"
              "[null, \"\", 0.0, 0.0, 0, 0, 0.0]\n");
    EXPECT_EQ(readWithDbfread(dir.file("marker.dbf")),
              "[[\"TXT1\", \"C\", 25, 0], [\"OK\", \"L\", 1, 0]]\n"
              "[\"Cañada \\\"alta\\\" \\\\ 45º\", true]\n"
              "[\"Camión, Señal débil\", null]\n");
}

// A child appends in a loop (an append, its assignments, then the commit) and reports each append
// that returned; it is killed at a random moment. Every counted record must be whole for the
// independent reader: the records reported, and at most one more that was committed but not yet
// reported, each with its own values, and none of them blank. In every other round the table has an index, with an
// ascending and a descending tag: after the crash it must hold every counted record in its place.
TEST_F(Dbf, KilledWriterLeavesOnlyWholeRecords) {
    if (!haveDbfread()) FAIL() << "python3-dbfread is not installed (tools/install-deps installs it)";
    std::mt19937 random(20081231);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool indexed = round % 2 == 1;
        const std::string path = dir.file("crash" + std::to_string(round) + ".dbf");
        createTable(path, {{"N", 'N', 7, 0}, {"TXT", 'C', 30, 0}});
        if (indexed) {
            useTable(path, "LOG");
            table("LOG").createIndex({{"N", "N", "", false, false}, {"TXTD", "UPPER(TXT)", "", false, true}});
            closeArea("LOG");
        }
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            useTable(path, "LOG");
            for (int n = 1;; ++n) {
                appendBlank("LOG");
                replaceField("LOG", "N", n);
                replaceField("LOG", "TXT", "registro " + std::to_string(n));
                commitRecord("LOG");
                const std::string line = std::to_string(n) + "\n";
                if (write(pipeFds[1], line.data(), line.size()) < 0) _exit(1);
            }
        }
        close(pipeFds[1]);
        usleep(std::uniform_int_distribution<useconds_t>(20000, 150000)(random));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::string reported;
        char buf[4096];
        for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) reported.append(buf, static_cast<std::size_t>(n));
        close(pipeFds[0]);
        // Each report is one write of a few bytes to a pipe: whole lines, one per append.
        const int last = static_cast<int>(std::count(reported.begin(), reported.end(), '\n'));
        const std::string bytes = test::readFile(path);
        const auto counted = static_cast<int>(le32(bytes, 4));
        EXPECT_TRUE(counted == last || counted == last + 1) << "counted " << counted << ", reported " << last;
        const std::string out = readWithDbfread(path);
        int lines = 0;
        for (std::size_t p = out.find('\n'); p != std::string::npos; p = out.find('\n', p + 1)) {
            const std::size_t start = p + 1;
            if (start >= out.size()) break;
            ++lines;
            EXPECT_EQ(out.substr(start, out.find('\n', start) - start),
                      "[" + std::to_string(lines) + ", \"registro " + std::to_string(lines) + "\"]")
                << "record " << lines << " of " << counted;
        }
        // The reader reads up to the end-of-file mark: a record written whole but not yet counted
        // when the kill came may show too (the next append writes over it), never a partial one.
        EXPECT_TRUE(lines == counted || lines == counted + 1) << lines << " records read, " << counted << " counted";

        // The table opens again after the crash; the next append follows the counted records (a
        // record written but not yet counted is written over), and no reader sees a ghost.
        useTable(path, "LOG");
        Table& t = table("LOG");
        if (indexed) {
            std::vector<std::uint32_t> byNumber, byText, expectedByText;
            std::vector<std::pair<std::string, std::uint32_t>> texts;
            for (t.setOrder("N"), t.goTop(); !t.eof(); t.skip()) byNumber.push_back(t.recno());
            for (t.setOrder("TXTD"), t.goTop(); !t.eof(); t.skip()) byText.push_back(t.recno());
            for (int k = 1; k <= counted; ++k) texts.emplace_back("REGISTRO " + std::to_string(k), k);
            std::sort(texts.rbegin(), texts.rend());
            for (const auto& tx : texts) expectedByText.push_back(tx.second);
            std::vector<std::uint32_t> all(static_cast<std::size_t>(counted));
            std::iota(all.begin(), all.end(), 1u);
            EXPECT_EQ(byNumber, all) << "the ascending tag after the crash";
            EXPECT_EQ(byText, expectedByText) << "the descending tag after the crash";
            EXPECT_FALSE(t.file().updatePending()) << "the interrupted update was completed";
        }
        appendBlank("LOG");
        replaceField("LOG", "N", counted + 1);
        replaceField("LOG", "TXT", "registro " + std::to_string(counted + 1));
        EXPECT_EQ(t.recno(), static_cast<std::uint32_t>(counted) + 1);
        closeArea("LOG");
        const std::string again = readWithDbfread(path);
        EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), static_cast<long>(counted) + 2);
    }
}

// The entries of a folder, hidden ones included (a temporary file left behind would be one).
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A table appears under its name whole, and a table already there (made meanwhile by another
// process) is never replaced: creating it keeps and uses the one there. Replacing on purpose takes
// no table from under a process that holds it.
TEST_F(Dbf, ANewTableNeverReplacesOneAlreadyThere) {
    const std::string path = dir.file("gps.dbf");
    EXPECT_TRUE(createTable(path, kGpsFields));
    useTable(path, "GPS");
    appendRecord("GPS", {{"HORA", "12:35:19"}, {"SAT", 8}});
    closeArea("GPS");
    const std::string logged = test::readFile(path);
    EXPECT_FALSE(createTable(path, kGpsFields)) << "the table there is kept";
    EXPECT_FALSE(createTable(path, {{"OTHER", 'C', 3, 0}})) << "whatever its structure";
    EXPECT_EQ(test::readFile(path), logged);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"gps.dbf"}) << "no temporary file left behind";

    {
        test::Process holder("/usr/bin/flock", {"-o", "-s", path, "sleep", "300"});
        bool held = false;
        for (int i = 0; i < 6000 && !held; ++i) {
            held = test::run("/usr/bin/flock", {"-n", "-x", path, "true"}).status != 0;
            if (!held) usleep(10000);
        }
        ASSERT_TRUE(held) << "the holder never took its lock";
        try {
            createTable(path, kGpsFields, ExistingFile::Replace);
            ADD_FAILURE() << "replaced a table that another process holds";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(toUtf8(e.description()), "El fichero está en uso por otro programa");
            EXPECT_EQ(e.arguments().at(0).value, path);
        }
        holder.kill(SIGKILL);
    }
    EXPECT_EQ(test::readFile(path), logged);
    EXPECT_TRUE(createTable(path, kGpsFields, ExistingFile::Replace)) << "nobody holds it now";
    EXPECT_EQ(test::readFile(path).size(), 259u) << "replaced: no record";
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"gps.dbf"});

    try {
        createTable(dir.file("no/such/folder/gps.dbf"), kGpsFields);
        ADD_FAILURE() << "created a table in a folder that does not exist";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(toUtf8(e.description()), "No se puede crear el fichero: la carpeta no existe");
    }
}

// A tmpfs of a few pages on a folder, mounted in a mount namespace of this test process alone, so
// that it goes with the process whatever happens. Tests run as root here and in CI.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const char* size) : folder_(folder) {
        static const bool own = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        mkdir(folder.c_str(), 0755);
        mounted_ = own && mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("mode=0755,size=") + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// Records appended until the disk is full: the append that does not fit fails with the reason and
// the file's name, and leaves the file byte for byte as it was (no partial record after the end
// mark, which readers that stop there would show, no count of it); python3-dbfread and zentrav-cli
// read exactly the records counted, field by field. Once there is room again the table goes on.
TEST_F(Dbf, AFullDiskLeavesTheTableAsItWas) {
    if (!haveDbfread()) FAIL() << "python3-dbfread is not installed (tools/install-deps installs it)";
    // Four pages: two for a file that keeps them busy, two for the table, whose records cross
    // the end of the second page (258 + 161 * 49 + 49 > 8192): the last write is cut short.
    SmallDisk disk(dir.file("disk"), "16k");
    ASSERT_TRUE(disk.mounted()) << "a tmpfs cannot be mounted in a mount namespace of the test (needs root)";
    const std::string path = dir.file("disk/gps.dbf");
    test::writeFile(dir.file("disk/filler"), std::string(8192, 'x'));
    ASSERT_EQ(test::readFile(dir.file("disk/filler")).size(), 8192u);
    createTable(path, kGpsFields);
    useTable(path, "GPS");

    const auto values = [](int n) {
        return std::vector<std::pair<std::string_view, Value>>{
            {"FECHA", Date::fromYmd(2024, 5, 18)}, {"HORA", padLeft(std::to_string(n), 8, '0')},
            {"LAT", Number::computed(39 + n / 1000.0)}, {"LON", Number::computed(-(n / 1000.0))},
            {"SAT", n % 10}, {"ALT", n}, {"VEL", Number::computed(n / 4.0)}};
    };
    std::string before;
    int counted = 0;
    std::optional<RuntimeError> full;
    while (!full && counted < 1000) {
        before = test::readFile(path);
        try {
            appendRecord("GPS", values(counted + 1));
            ++counted;
        } catch (const RuntimeError& e) {
            full = e;
        }
    }
    ASSERT_TRUE(full) << "the disk never filled";
    EXPECT_EQ(counted, 161);
    EXPECT_EQ(toUtf8(full->description()), "Error de escritura en la tabla: disco lleno");
    EXPECT_EQ(full->arguments().at(0).value, path);
    const std::string after = test::readFile(path);
    const auto tail = [](const std::string& b) { return b.substr(b.size() > 60 ? b.size() - 60 : 0); };
    EXPECT_TRUE(after == before) << "the file as it was before the append: " << after.size() << " bytes ending "
                                 << ::testing::PrintToString(tail(after)) << ", was " << before.size() << " ending "
                                 << ::testing::PrintToString(tail(before));
    ASSERT_EQ(after.size(), 258u + 49u * static_cast<unsigned>(counted) + 1u);
    EXPECT_EQ(le32(after, 4), static_cast<std::uint32_t>(counted));
    EXPECT_EQ(after.back(), '\x1a') << "the end mark right after the last counted record";
    EXPECT_THROW(appendRecord("GPS", values(counted + 1)), RuntimeError) << "still full";
    EXPECT_TRUE(test::readFile(path) == before) << "a second refusal";
    closeArea("GPS");
    EXPECT_TRUE(test::readFile(path) == before) << "the refused record is not written at the close";

    // What the readers see, field by field.
    const std::string fields = "[[\"FECHA\", \"D\", 8, 0], [\"HORA\", \"C\", 8, 0], [\"LAT\", \"N\", 10, 6], "
                                  "[\"LON\", \"N\", 10, 6], [\"SAT\", \"N\", 1, 0], [\"ALT\", \"N\", 5, 0], "
                                  "[\"VEL\", \"N\", 6, 2]]\n";
    std::string expectedCli;
    for (int n = 1; n <= counted; ++n) {
        char lat[16], lon[16], vel[16];
        std::snprintf(lat, sizeof lat, "%.6f", 39 + n / 1000.0);
        std::snprintf(lon, sizeof lon, "%.6f", -(n / 1000.0));
        std::snprintf(vel, sizeof vel, "%.2f", n / 4.0);
        const std::string hora = padLeft(std::to_string(n), 8, '0');
        expectedCli += "{\"recno\":" + std::to_string(n) + ",\"deleted\":false,\"fields\":{\"FECHA\":\"2024-05-18\","
                       "\"HORA\":\"" + hora + "\",\"LAT\":" + lat + ",\"LON\":" + lon + ",\"SAT\":" +
                       std::to_string(n % 10) + ",\"ALT\":" + std::to_string(n) + ",\"VEL\":" + vel + "}}\n";
    }
    const test::ProcessResult cli = test::run(test::builtProgram("zentrav-cli"), {"dbf", path});
    ASSERT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(cli.out.substr(cli.out.find('\n') + 1), expectedCli);
    EXPECT_NE(cli.out.find("\"records\":" + std::to_string(counted) + ","), std::string::npos) << cli.out.substr(0, 200);
    const std::string read = readWithDbfread(path);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < read.size();) {
        const std::size_t end = read.find('\n', at);
        lines.push_back(read.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(counted) + 1) << "the fields and the records counted";
    EXPECT_EQ(lines[0] + "\n", fields);
    // dbfread gives numbers as Python prints them (39.001, 0.25): compared as values.
    for (int n = 1; n <= counted; ++n) {
        double lat = 0, lon = 0, vel = 0;
        int sat = 0, alt = 0;
        char hora[16] = {};
        ASSERT_EQ(std::sscanf(lines[static_cast<std::size_t>(n)].c_str(), "[\"2024-05-18\", \"%8[0-9]\", %lf, %lf, %d, %d, %lf]",
                              hora, &lat, &lon, &sat, &alt, &vel), 6)
            << lines[static_cast<std::size_t>(n)];
        EXPECT_EQ(hora, padLeft(std::to_string(n), 8, '0')) << "record " << n;
        EXPECT_NEAR(lat, 39 + n / 1000.0, 1e-9) << "record " << n;
        EXPECT_NEAR(lon, -(n / 1000.0), 1e-9) << "record " << n;
        EXPECT_EQ(sat, n % 10) << "record " << n;
        EXPECT_EQ(alt, n) << "record " << n;
        EXPECT_NEAR(vel, n / 4.0, 1e-9) << "record " << n;
    }

    // Room again: the next record follows the counted ones; the one refused was not kept.
    ASSERT_EQ(unlink(dir.file("disk/filler").c_str()), 0);
    useTable(path, "GPS");
    appendRecord("GPS", values(counted + 1));
    closeArea("GPS");
    const std::string grown = test::readFile(path);
    EXPECT_EQ(le32(grown, 4), static_cast<std::uint32_t>(counted) + 1);
    EXPECT_EQ(grown.size(), after.size() + 49);
    EXPECT_EQ(grown.substr(0, 4), after.substr(0, 4));
    EXPECT_EQ(grown.substr(8, after.size() - 9), after.substr(8, after.size() - 9)) << "the records before it unchanged";
}

}  // namespace
}  // namespace zentrav
