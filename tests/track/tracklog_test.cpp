// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a position log and a marker log as a track: which records have a position, the texts
// the exports carry, times, and the tables that are not logs.
#include "track/tracklog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/error.h"
#include "support/tempdir.h"
#include "track/logtable.h"

namespace zentrav {
namespace {

using test::gpsRecord;

TEST(TrackLog, RecordsWithAndWithoutAPosition) {
    // kept says whether next yields the record. Blank coordinates, 0, 0 with SAT 0 or blank, a
    // latitude past 90 and a field of asterisks are left out. 0, 0 with satellites, or a 0
    // latitude alone, is a place. "-.5" and "+7" are read and rewritten with six decimals. A
    // missing date, "::" or hour 24 only cost the point its time.
    const struct {
        const char* name;
        std::string record;
        bool kept;
        const char* lat;
        const char* lon;
        const char* time;
    } cases[] = {
        {"a fix", gpsRecord("19940323", "12:35:19", "48.117300", "11.516667"), true, "48.117300", "11.516667",
         "1994-03-23T12:35:19Z"},
        {"south and west", gpsRecord("20240518", "08:12:00", "-39.986400", "-0.051300"), true, "-39.986400",
         "-0.051300", "2024-05-18T08:12:00Z"},
        {"blank latitude", gpsRecord("20240518", "08:12:00", "", "-0.051300"), false, "", "", ""},
        {"blank longitude", gpsRecord("20240518", "08:12:00", "39.986400", ""), false, "", "", ""},
        {"0, 0 without satellites", gpsRecord("20240518", "08:12:00", "0.000000", "0.000000", "0"), false, "", "", ""},
        {"0, 0 with SAT blank", gpsRecord("20240518", "08:12:00", "0.000000", "0.000000", ""), false, "", "", ""},
        {"0, 0 with satellites is a place", gpsRecord("20240518", "08:12:00", "0.000000", "0.000000", "5"), true,
         "0.000000", "0.000000", "2024-05-18T08:12:00Z"},
        {"0 latitude alone is a place", gpsRecord("20240518", "08:12:00", "0.000000", "9.000000", "0"), true,
         "0.000000", "9.000000", "2024-05-18T08:12:00Z"},
        {"latitude beyond the pole", gpsRecord("20240518", "08:12:00", "999.999999", "9.000000"), false, "", "", ""},
        {"asterisks of a value too wide", gpsRecord("20240518", "08:12:00", "**********", "9.000000"), false, "", "",
         ""},
        {"another writer's digits", gpsRecord("20240518", "08:12:00", "-.5", "+7"), true, "-0.500000", "7.000000",
         "2024-05-18T08:12:00Z"},
        {"no date", gpsRecord("", "08:12:00", "39.986400", "-0.051300"), true, "39.986400", "-0.051300", ""},
        {"an empty receiver time", gpsRecord("20240518", "::", "39.986400", "-0.051300"), true, "39.986400",
         "-0.051300", ""},
        {"no such hour", gpsRecord("20240518", "24:00:00", "39.986400", "-0.051300"), true, "39.986400",
         "-0.051300", ""},
    };
    for (const auto& c : cases) {
        // A fresh directory per case, so that each table holds just its one record.
        test::TempDir dir;
        test::writeTable(dir.file("gps.dbf"), test::gpsFields(), {c.record});
        TrackLog log(dir.file("gps.dbf"));
        TrackPoint p;
        // Stops the test here, since the checks below read a point that next may not have filled.
        ASSERT_EQ(log.next(p), c.kept) << c.name;
        EXPECT_EQ(log.leftOut(), c.kept ? 0u : 1u) << c.name;
        if (!c.kept) continue;
        EXPECT_EQ(p.latText, c.lat) << c.name;
        EXPECT_EQ(p.lonText, c.lon) << c.name;
        EXPECT_EQ(p.timeText, c.time) << c.name;
        // The numeric time exists exactly when its text is not empty.
        EXPECT_EQ(p.time.has_value(), *c.time != '\0') << c.name;
        // The table has one record, so a second next ends the log.
        EXPECT_FALSE(log.next(p)) << c.name;
    }
}

TEST(TrackLog, FiguresOfAPoint) {
    test::TempDir dir;
    // With gpsFields(2) and satDigits 2, SAT is two digits wide so that 11 fits; record and fields
    // must agree on that width.
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(2),
                     {gpsRecord("20240518", "08:12:00", "39.986400", "-0.051300", "11", "-12", "52.17", false, 2),
                      gpsRecord("20240518", "08:12:30", "39.988125", "-0.046715", "", "", "", false, 2)});
    TrackLog log(dir.file("gps.dbf"));
    TrackPoint p;
    ASSERT_TRUE(log.next(p));
    // recno numbers table records from 1.
    EXPECT_EQ(p.recno, 1u);
    EXPECT_EQ(p.satellites, 11) << "SAT read whatever its width";
    EXPECT_EQ(p.altitude, -12);
    EXPECT_EQ(p.altitudeText, "-12");
    // Compared exactly: the stored text 52.17 must read as the same double as the literal.
    EXPECT_EQ(p.speedKmh, 52.17);
    EXPECT_EQ(p.time, 1716019920);  // date -u -d 2024-05-18T08:12:00 +%s
    ASSERT_TRUE(log.next(p));
    EXPECT_EQ(p.recno, 2u);
    // Blank SAT, ALT and VEL leave the three optionals empty, not zero.
    EXPECT_FALSE(p.satellites || p.altitude || p.speedKmh) << "blank fields are no values";
    // Thirty seconds after the first point: 1716019920 + 30.
    EXPECT_EQ(p.time, 1716019950);
}

TEST(TrackLog, DeletedRecordsAreInvisibleAndSeekStartsAgain) {
    test::TempDir dir;
    // Record 2 is marked deleted and record 3 has no latitude; the two are counted apart, in
    // deleted() and in leftOut().
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(),
                     {gpsRecord("20240518", "08:12:00", "39.1", "-0.1"),
                      gpsRecord("20240518", "08:12:01", "39.2", "-0.2", "8", "1", "1", true),
                      gpsRecord("20240518", "08:12:02", "", "-0.3"), gpsRecord("20240518", "08:12:03", "39.4", "-0.4")});
    TrackLog log(dir.file("gps.dbf"));
    TrackPoint p;
    std::vector<std::uint32_t> seen;
    while (log.next(p)) seen.push_back(p.recno);
    // Points keep their table numbers, so the jump from 1 to 4 shows both skips.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(log.deleted(), 1u);
    EXPECT_EQ(log.leftOut(), 1u);
    // Whether seek counts from 0 or from 1, record 3 has no position, so the next point is record
    // 4 either way. deleted() drops to 0, so the counts follow the reading since the seek.
    log.seek(3);
    ASSERT_TRUE(log.next(p));
    EXPECT_EQ(p.recno, 4u);
    EXPECT_EQ(log.leftOut(), 1u);
    EXPECT_EQ(log.deleted(), 0u);
}

// Records are read ahead in blocks: a log many blocks long reads every record once and in order,
// and a file cut short of the count in its header gives the records it holds, then ends.
TEST(TrackLog, LongLogsAcrossReadBlocksAndACutFile) {
    test::TempDir dir;
    constexpr int kRecords = 3000;
    std::vector<std::string> records;
    // Every seventh record is deleted. The latitude i / 100 is cut to nine characters to fit the
    // ten-wide field: for example, 2999 gives "29.990000".
    for (int i = 1; i <= kRecords; ++i)
        records.push_back(gpsRecord("20240518", "08:00:00", std::to_string(i / 100.0).substr(0, 9), "-0.5", "8", "1", "1",
                                    i % 7 == 0));
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(), records);

    // Opens the log anew on each walk, checks each latitude against the same formula from its
    // record number, and returns the deleted count.
    const auto walk = [&](std::vector<std::uint32_t>& seen) {
        TrackLog log(dir.file("gps.dbf"));
        TrackPoint p;
        while (log.next(p)) {
            EXPECT_NEAR(p.lat, std::stod(std::to_string(p.recno / 100.0).substr(0, 9)), 1e-9) << p.recno;
            seen.push_back(p.recno);
        }
        return log.deleted();
    };
    std::vector<std::uint32_t> seen;
    // 3000 / 7 = 428 deleted records.
    EXPECT_EQ(walk(seen), static_cast<std::uint32_t>(kRecords / 7));
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 1; i <= kRecords; ++i)
        if (i % 7 != 0) expected.push_back(i);
    EXPECT_EQ(seen, expected);

    // Cut the file in the middle of record 2500: the header still counts 3000.
    const auto recordLength = static_cast<std::uintmax_t>(DbfFile::open(dir.file("gps.dbf"), OpenMode::Shared)->recordLength());
    // The header length is what is left of the file after 3000 records and the one-byte end mark.
    const auto headerLength = std::filesystem::file_size(dir.file("gps.dbf")) - kRecords * recordLength - 1;  // EOF mark
    // Keeps records 1 to 2499 whole plus the first 20 bytes of record 2500, which is then not
    // yielded.
    ASSERT_EQ(::truncate(dir.file("gps.dbf").c_str(), headerLength + 2499 * recordLength + 20), 0);
    seen.clear();
    // Opened after the cut, the log ends quietly at the last whole record, unlike the next test,
    // where the file is cut during reading.
    walk(seen);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 2498u);  // 2499 is a multiple of 7: deleted
    // 2499 - 357 = 2142 points.
    EXPECT_EQ(seen.size(), 2499u - 2499u / 7);
}

// A table cut short by another program while it is read is an error: the track must not end
// early as if it were whole.
TEST(TrackLog, ATableCutWhileItIsReadIsAnError) {
    test::TempDir dir;
    std::vector<std::string> records(3000, gpsRecord("20240518", "08:00:00", "39.986400", "-0.051300"));
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(), records);
    TrackLog log(dir.file("gps.dbf"));
    TrackPoint p;
    // One point is read first, so the log is already open and reading when the file shrinks.
    ASSERT_TRUE(log.next(p));
    // 49 is the record length of gpsFields() with a one-digit SAT (1 + 8 + 8 + 10 + 10 + 1 + 5 +
    // 6); the cut leaves 2000 whole records.
    ASSERT_EQ(::truncate(dir.file("gps.dbf").c_str(), 258 + 2000 * 49), 0);
    // Counts the point already read.
    std::uint32_t read = 1;
    try {
        while (log.next(p)) ++read;
        ADD_FAILURE() << "the track ended after " << read << " points as if whole";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(toUtf8(e.description()), "Error de lectura de la tabla: el fichero se ha acortado mientras se leía");
        EXPECT_EQ(e.arguments().at(0).value, dir.file("gps.dbf"));
        // The error comes only after all 2000 remaining records were returned.
        EXPECT_EQ(read, 2000u) << "every record still there was read first";
    }
}

// A Visual FoxPro log (version 0x30) whose ALT and VEL are 8-byte doubles ("B") and whose SAT is
// twelve digits wide, written byte for byte: values no number of their kind can hold.
std::string foxLog(const std::vector<std::tuple<const char*, double, double>>& rows) {
    const struct {
        const char* name;
        char type;
        int length, decimals;
    } fields[] = {{"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6}, {"SAT", 'N', 12, 0}, {"ALT", 'B', 8, 2}, {"VEL", 'B', 8, 2}};
    // 456 bytes in all, stored little-endian in bytes 8 and 9 as 200 and 1.
    constexpr int kHeader = 32 + 32 * 5 + 1 + 263;  // FoxPro's 263 bytes after the terminator
    // The deletion flag, LAT, LON, SAT and the two 8-byte doubles make 49 bytes, which fits the
    // single byte at offset 10.
    constexpr int kRecord = 1 + 10 + 10 + 12 + 8 + 8;
    std::string b(kHeader, '\0');
    b[0] = 0x30;
    b[1] = 124, b[2] = 5, b[3] = 18;
    // The record count sits in byte 4 alone, so a log built here holds fewer than 256 rows.
    b[4] = static_cast<char>(rows.size());
    b[8] = static_cast<char>(kHeader & 0xFF), b[9] = static_cast<char>(kHeader >> 8);
    b[10] = kRecord;
    b[29] = 0x03;
    // Each 32-byte field descriptor holds the name at 0, the type at 11, the length at 16 and the
    // decimal count at 17.
    for (std::size_t i = 0; i < 5; ++i) {
        char* d = &b[32 + 32 * i];
        std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
        d[11] = fields[i].type;
        d[16] = static_cast<char>(fields[i].length);
        d[17] = static_cast<char>(fields[i].decimals);
    }
    // The descriptors end with 0x0D; the 263 bytes after it stay zero.
    b[32 + 32 * 5] = 0x0D;
    for (const auto& [sat, alt, vel] : rows) {
        b += " " + padLeft("39.986400", 10) + padLeft("-0.051300", 10) + padLeft(sat, 12);
        for (const double v : {alt, vel}) b.append(reinterpret_cast<const char*>(&v), 8);  // little-endian
    }
    // The table ends with the byte 0x1A.
    return b + "\x1a";
}

TEST(TrackLog, FiguresThatFitNoNumberAreLeftOutOfThePoint) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // satellites is what SAT reads as, altitude and speed say whether those optionals hold a
    // value, and unfit counts the figures dropped. Twelve digits of SAT reach past an int, while
    // both extremes are kept; -2147483647 - 1 is written so because 2147483648 is not an int
    // literal. Infinite and NaN doubles give no altitude or speed, and a blank SAT is no figure
    // but not unfit either.
    const struct {
        const char* name;
        const char* sat;
        double alt, vel;
        std::optional<int> satellites;
        bool altitude, speed;
        std::uint32_t unfit;
    } cases[] = {
        {"every figure fits", "8", 545, 41.44, 8, true, true, 0},
        {"satellites beyond an int", "999999999999", 545, 41.44, std::nullopt, true, true, 1},
        {"the largest int", "2147483647", 545, 41.44, 2147483647, true, true, 0},
        {"the smallest int", "-2147483648", 545, 41.44, -2147483647 - 1, true, true, 0},
        {"below the smallest int", "-2147483649", 545, 41.44, std::nullopt, true, true, 1},
        {"an infinite altitude", "8", inf, 41.44, 8, false, true, 1},
        {"a speed that is no number", "8", 545, nan, 8, true, false, 1},
        {"all three", "999999999999", -inf, nan, std::nullopt, false, false, 3},
        {"blank satellites are no figure", "", 545, 41.44, std::nullopt, true, true, 0},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::writeFile(dir.file("fox.dbf"), foxLog({{c.sat, c.alt, c.vel}}));
        TrackLog log(dir.file("fox.dbf"));
        TrackPoint p;
        // Dropping figures never drops the point: leftOut stays 0.
        ASSERT_TRUE(log.next(p)) << c.name << ": the point keeps its position";
        EXPECT_EQ(p.latText, "39.986400") << c.name;
        EXPECT_EQ(p.satellites, c.satellites) << c.name;
        EXPECT_EQ(p.altitude.has_value(), c.altitude) << c.name;
        // altitudeText is empty exactly when altitude is.
        EXPECT_EQ(p.altitudeText.empty(), !c.altitude) << c.name;
        EXPECT_EQ(p.speedKmh.has_value(), c.speed) << c.name;
        EXPECT_EQ(log.unfit(), c.unfit) << c.name;
        EXPECT_EQ(log.leftOut(), 0u) << c.name;
    }
}

TEST(TrackLog, TablesThatAreNotLogsAreRefused) {
    test::TempDir dir;
    // LONG is not LON, and a character LAT is no number; notes.dbf is plain text and missing.dbf
    // is never written.
    test::writeTable(dir.file("nolon.dbf"), {{"LAT", 'N', 10, 6}, {"LONG", 'N', 10, 6}}, {});
    test::writeTable(dir.file("textlat.dbf"), {{"LAT", 'C', 10, 0}, {"LON", 'N', 10, 6}}, {});
    test::writeFile(dir.file("notes.dbf"), "not a table at all\n");
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"nolon.dbf", "le falta el campo LON"},
        {"textlat.dbf", "el campo LAT no es num"},
        {"notes.dbf", "no es una tabla"},
        {"missing.dbf", "no existe"},
    };
    for (const auto& c : cases) {
        try {
            // Construction must throw; the failure line runs only if it does not.
            TrackLog log(dir.file(c.file));
            ADD_FAILURE() << c.file << " was opened";
        } catch (const RuntimeError& e) {
            // Each message is matched by a substring of its Spanish text.
            EXPECT_NE(e.description().find(c.message), std::string::npos) << c.file << ": " << e.description();
        }
    }
}

TEST(TrackLog, MarkersAreNamedByTheirTexts) {
    // Texts go in through fromUtf8 as program text; the non-blank ones are trimmed, joined with "
    // - " and returned as UTF-8. The marker without a latitude is left out, and the one with three
    // blank texts is kept with an empty name.
    test::TempDir dir;
    test::writeTable(dir.file("marker.dbf"), test::markerFields(),
                     {test::markerRecord("20240518", "08:26:30", "40.055875", "0.064125", fromUtf8("Benicàssim"),
                                         "Voramar", fromUtf8("café")),
                      test::markerRecord("20240518", "08:30:00", "40.1", "0.1", "", "  mirador ", ""),
                      test::markerRecord("20240518", "08:31:00", "", "0.1", "no position"),
                      test::markerRecord("20240518", "08:32:00", "40.2", "0.2", "")});
    std::uint32_t leftOut = 0;
    const std::vector<Marker> markers = readMarkers(dir.file("marker.dbf"), leftOut);
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].name, "Benicàssim - Voramar - café");
    EXPECT_EQ(markers[0].point.timeText, "2024-05-18T08:26:30Z");
    EXPECT_EQ(markers[1].name, "mirador");
    EXPECT_EQ(markers[2].name, "");
    // Only the marker without a latitude is counted.
    EXPECT_EQ(leftOut, 1u);
}

TEST(TrackLog, PlainDecimals) {
    // A plain decimal is an optional minus, then either 0 or digits without a leading zero, then
    // optionally a point and at least one digit. Plus signs, exponents, blanks, and a bare minus
    // or point all fail.
    const struct {
        const char* text;
        bool plain;
    } cases[] = {{"48.117300", true}, {"-0.051300", true}, {"0", true}, {"545", true}, {"-0.5", true},
                 {"", false},         {"-", false},        {".5", false}, {"5.", false}, {"+5", false},
                 {"007", false},      {"1e5", false},      {"1.2.3", false}, {" 5", false}};
    for (const auto& c : cases) EXPECT_EQ(isPlainDecimal(c.text), c.plain) << "'" << c.text << "'";
}

}  // namespace
}  // namespace zentrav
