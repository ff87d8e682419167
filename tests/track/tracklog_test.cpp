// Reading a position log and a marker log as a track: which records have a position, the texts
// the exports carry, times, and the tables that are not logs.
#include "track/tracklog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/tempdir.h"
#include "track/logtable.h"

namespace zentrav {
namespace {

using test::gpsRecord;

TEST(TrackLog, RecordsWithAndWithoutAPosition) {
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
        test::TempDir dir;
        test::writeTable(dir.file("gps.dbf"), test::gpsFields(), {c.record});
        TrackLog log(dir.file("gps.dbf"));
        TrackPoint p;
        ASSERT_EQ(log.next(p), c.kept) << c.name;
        EXPECT_EQ(log.leftOut(), c.kept ? 0u : 1u) << c.name;
        if (!c.kept) continue;
        EXPECT_EQ(p.latText, c.lat) << c.name;
        EXPECT_EQ(p.lonText, c.lon) << c.name;
        EXPECT_EQ(p.timeText, c.time) << c.name;
        EXPECT_EQ(p.time.has_value(), *c.time != '\0') << c.name;
        EXPECT_FALSE(log.next(p)) << c.name;
    }
}

TEST(TrackLog, FiguresOfAPoint) {
    test::TempDir dir;
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(2),
                     {gpsRecord("20240518", "08:12:00", "39.986400", "-0.051300", "11", "-12", "52.17", false, 2),
                      gpsRecord("20240518", "08:12:30", "39.988125", "-0.046715", "", "", "", false, 2)});
    TrackLog log(dir.file("gps.dbf"));
    TrackPoint p;
    ASSERT_TRUE(log.next(p));
    EXPECT_EQ(p.recno, 1u);
    EXPECT_EQ(p.satellites, 11) << "SAT read whatever its width";
    EXPECT_EQ(p.altitude, -12);
    EXPECT_EQ(p.altitudeText, "-12");
    EXPECT_EQ(p.speedKmh, 52.17);
    EXPECT_EQ(p.time, 1716019920);  // date -u -d 2024-05-18T08:12:00 +%s
    ASSERT_TRUE(log.next(p));
    EXPECT_EQ(p.recno, 2u);
    EXPECT_FALSE(p.satellites || p.altitude || p.speedKmh) << "blank fields are no values";
    EXPECT_EQ(p.time, 1716019950);
}

TEST(TrackLog, DeletedRecordsAreInvisibleAndSeekStartsAgain) {
    test::TempDir dir;
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(),
                     {gpsRecord("20240518", "08:12:00", "39.1", "-0.1"),
                      gpsRecord("20240518", "08:12:01", "39.2", "-0.2", "8", "1", "1", true),
                      gpsRecord("20240518", "08:12:02", "", "-0.3"), gpsRecord("20240518", "08:12:03", "39.4", "-0.4")});
    TrackLog log(dir.file("gps.dbf"));
    TrackPoint p;
    std::vector<std::uint32_t> seen;
    while (log.next(p)) seen.push_back(p.recno);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(log.deleted(), 1u);
    EXPECT_EQ(log.leftOut(), 1u);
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
    for (int i = 1; i <= kRecords; ++i)
        records.push_back(gpsRecord("20240518", "08:00:00", std::to_string(i / 100.0).substr(0, 9), "-0.5", "8", "1", "1",
                                    i % 7 == 0));
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(), records);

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
    EXPECT_EQ(walk(seen), static_cast<std::uint32_t>(kRecords / 7));
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 1; i <= kRecords; ++i)
        if (i % 7 != 0) expected.push_back(i);
    EXPECT_EQ(seen, expected);

    // Cut the file in the middle of record 2500: the header still counts 3000.
    const auto recordLength = static_cast<std::uintmax_t>(DbfFile::open(dir.file("gps.dbf"), OpenMode::Shared)->recordLength());
    const auto headerLength = std::filesystem::file_size(dir.file("gps.dbf")) - kRecords * recordLength - 1;  // EOF mark
    ASSERT_EQ(::truncate(dir.file("gps.dbf").c_str(), headerLength + 2499 * recordLength + 20), 0);
    seen.clear();
    walk(seen);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 2498u);  // 2499 is a multiple of 7: deleted
    EXPECT_EQ(seen.size(), 2499u - 2499u / 7);
}

TEST(TrackLog, TablesThatAreNotLogsAreRefused) {
    test::TempDir dir;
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
            TrackLog log(dir.file(c.file));
            ADD_FAILURE() << c.file << " was opened";
        } catch (const RuntimeError& e) {
            EXPECT_NE(e.description().find(c.message), std::string::npos) << c.file << ": " << e.description();
        }
    }
}

TEST(TrackLog, MarkersAreNamedByTheirTexts) {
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
    EXPECT_EQ(leftOut, 1u);
}

TEST(TrackLog, PlainDecimals) {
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
