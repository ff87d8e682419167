// SPDX-License-Identifier: GPL-3.0-or-later
// Position and marker logging: the files byte for byte, what is and is not appended, the values
// that do not fit their fields, a wrong existing file, the files read back by an independent
// reader (python3-dbfread), and appends that survive a process killed at any moment.
#include "gps/nmea.h"
#include "gps/gpslog.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "core/date.h"
#include "core/error.h"
#include "core/text.h"
#include "gps/tgps.h"
#include "platform/folder.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// The header and descriptors of a table as the logs lay them out, written here by hand.
std::string expectedHeader(const std::vector<FieldSpec>& fields, std::uint32_t count, int recordLength) {
    const Date today = Date::today();
    std::string h(32, '\0');
    h[0] = 0x03;
    h[1] = static_cast<char>(today.year() - 1900);
    h[2] = static_cast<char>(today.month());
    h[3] = static_cast<char>(today.day());
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    h[8] = static_cast<char>(258 & 0xFF);
    h[9] = static_cast<char>(258 >> 8);
    h[10] = static_cast<char>(recordLength);
    h[29] = 0x03;  // the code page: Windows-1252
    for (const FieldSpec& f : fields) {
        std::string d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        d[16] = static_cast<char>(f.length);
        d[17] = static_cast<char>(f.decimals);
        h += d;
    }
    return h + std::string("\x0d\x00", 2);
}

// A receiver with no port; each tick's read is given by hand.
struct Receiver {
    explicit Receiver(const std::string& folder) : gps(GpsPlatform{timers, feed, messages, cursors, folder}) {}
    ~Receiver() { closeAllTables(); }
    void tick(const std::string& bytes) {
        feed.push(bytes);
        gps.LeeNMEA();
    }
    ManualTimers timers;
    FeedPortWaiter feed;
    RecordingMessages messages;
    NoCursors cursors;
    TGps gps;
};

// The bytes of every record: what lies between the header and the end-of-file mark.
std::string records(const std::string& file) {
    const std::string bytes = test::readFile(file);
    if (bytes.size() < 259) return {};
    return bytes.substr(258, bytes.size() - 259);
}

TEST(GpsLog, TheRecordOfTheExamplesByteForByte) {
    test::TempDir dir;
    Receiver r(dir.path());
    EXPECT_TRUE(r.gps.Log(true));
    r.tick(kRmc);
    EXPECT_FALSE(fileExists(dir.file("gps.dbf"))) << "no fix yet: nothing is logged";
    r.tick(kGga);
    const std::string file = test::readFile(dir.file("gps.dbf"));
    const std::string record = " 19940323" "12:35:19" " 48.117300" " 11.516667" " 8" "  545" " 41.44";
    ASSERT_EQ(record.size(), 50u);
    EXPECT_EQ(file, expectedHeader(gpsLogFields(), 1, 50) + record + "\x1a");
    EXPECT_TRUE(isAliasOpen("gps")) << "open for the rest of the run";

    // Every tick that reads something while the fix is held appends, decoded or not.
    r.tick("$GPGSV,1,1,00*79\r\n");
    r.tick("");
    EXPECT_EQ(records(dir.file("gps.dbf")), record + record);
}

TEST(GpsLog, RecordValues) {
    const struct {
        const char* what;
        std::string gga, rmc;
        const char* record;  // after the deletion byte
    } cases[] = {
        {"south latitude", nmeaSentence("GPGGA,123519,4807.038,S,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), kRmc,
         "1994032312:35:19-48.117300 11.516667" " 8" "  545" " 41.44"},
        {"a receiver's date of today's decade", kGga,
         nmeaSentence("GPRMC,081500,A,4807.038,N,01131.000,E,0.0,,141226,,"), "2026121412:35:19 48.117300 11.516667" " 8" "  545" "  0.00"},
        {"no date in the sentence", kGga, nmeaSentence("GPRMC,,A,,,,,,,,,N"), "        12:35:19 48.117300 11.516667" " 8" "  545" "  0.00"},
        {"twelve satellites",
         nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,12,0.9,545.4,M,,M,,"), kRmc,
         "1994032312:35:19 48.117300 11.516667" "12" "  545" " 41.44"},
        {"a hundred satellites leave the field blank",
         nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,100,0.9,545.4,M,,M,,"), kRmc,
         "1994032312:35:19 48.117300 11.516667" "  " "  545" " 41.44"},
        {"west of 99.999999 with fewer decimals", nmeaSentence("GPGGA,235959,3716.815,N,12118.8514,W,2,09,1.0,-12.6,M,,M,,"),
         kRmc, "1994032323:59:59 37.280250-121.31419" " 9" "  -13" " 41.44"},
        {"an altitude too high is blank", nmeaSentence("GPGGA,000000,0000.000,N,00000.000,E,1,04,1.0,123456.7,M,,M,,"),
         nmeaSentence("GPRMC,,A,,,,,600,,010100,,"), "2000010100:00:00  0.000000  0.000000" " 4" "     " "1110.0"},
        {"a speed rounded half away from zero", kGga, nmeaSentence("GPRMC,,A,,,,,0.5,,010100,,"),
         "2000010112:35:19 48.117300 11.516667" " 8" "  545" "  0.93"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        Receiver r(dir.path());
        r.gps.Log(true);
        r.tick(c.rmc);
        r.tick(c.gga);
        EXPECT_EQ(records(dir.file("gps.dbf")), std::string(" ") + c.record) << c.what;
    }
}

TEST(GpsLog, NoRecordWithoutAFixOrADate) {
    test::TempDir dir;
    {
        Receiver r(dir.path());
        r.gps.Log(true);
        r.tick(kRmc);
        r.tick(nmeaSentence("GPGGA,123519,,,,,0,00,,,M,,M,,"));
        r.tick(kRmc);
        EXPECT_FALSE(fileExists(dir.file("gps.dbf"))) << "fix 0: never logged";
    }
    {
        Receiver r(dir.path());
        r.gps.Log(true);
        r.tick(kGga);
        r.tick(kGga);
        EXPECT_EQ(test::readFile(dir.file("gps.dbf")), expectedHeader(gpsLogFields(), 0, 50) + "\x1a")
            << "a fix but no date: created and opened, no record";
        EXPECT_TRUE(isAliasOpen("GPS"));
    }
    {
        Receiver r(dir.path());
        r.tick(kRmc);
        r.tick(kGga);
        EXPECT_EQ(records(dir.file("gps.dbf")), "") << "logging off";
    }
}

TEST(GpsLog, ASecondRunAppendsToTheSameFile) {
    test::TempDir dir;
    std::string first;
    {
        Receiver r(dir.path());
        r.gps.Log(true);
        r.tick(kRmc);
        r.tick(kGga);
        first = test::readFile(dir.file("gps.dbf"));
    }
    {
        Receiver r(dir.path());
        r.gps.Log(true);
        r.tick(kRmc);
        r.tick(nmeaSentence("GPGGA,123600,4807.038,S,01131.000,W,1,05,0.9,12,M,,M,,"));
    }
    const std::string second = test::readFile(dir.file("gps.dbf"));
    ASSERT_EQ(second.size(), first.size() + 50);
    EXPECT_EQ(second.substr(0, 4), first.substr(0, 4));
    EXPECT_EQ(second[4], 2) << "two records";
    EXPECT_EQ(second.substr(8, 258 + 50 - 8), first.substr(8, 258 + 50 - 8)) << "the first record as it was";
    EXPECT_EQ(second.substr(258 + 50), " 1994032312:36:00-48.117300-11.516667" " 5" "   12" " 41.44" "\x1a");
}

TEST(GpsLog, EachAppendIsOnDiskBeforeItReturns) {
    test::TempDir dir;
    Receiver r(dir.path());
    r.gps.Log(true);
    r.tick(kRmc);
    for (std::uint32_t n = 1; n <= 3; ++n) {
        r.tick(kGga);
        // Read while the table is still open: count, records and end mark are all there.
        const std::string bytes = test::readFile(dir.file("gps.dbf"));
        EXPECT_EQ(bytes.size(), 258 + 50 * n + 1) << n;
        EXPECT_EQ(static_cast<unsigned char>(bytes[4]), n) << "the header's count";
        EXPECT_EQ(bytes.back(), '\x1a') << n;
    }
}

TEST(MarkerLog, Markers) {
    const std::string blank25(25, ' ');
    const std::string thirty = "Cruce del camino con el rio 30";
    ASSERT_EQ(thirty.size(), 30u);
    const struct {
        const char* what;
        std::vector<std::string> texts;  // given to AddMarker, 0 to 3 of them
        std::string fields;              // TXT1 to TXT3
    } cases[] = {
        {"no texts", {}, blank25 + blank25 + blank25},
        {"one text", {"Fuente"}, "Fuente" + std::string(19, ' ') + blank25 + blank25},
        {"thirty characters are cut to 25", {thirty, "b", std::string("\xba", 1)},
         thirty.substr(0, 25) + "b" + std::string(24, ' ') + "\xba" + std::string(24, ' ')},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        Receiver r(dir.path());
        r.tick(kGga);
        if (c.texts.empty()) r.gps.AddMarker();
        else if (c.texts.size() == 1) r.gps.AddMarker(c.texts[0]);
        else r.gps.AddMarker(c.texts[0], c.texts[1], c.texts[2]);
        EXPECT_EQ(test::readFile(dir.file("marker.dbf")), expectedHeader(markerLogFields(), 0, 112) + "\x1a")
            << c.what << ": created and opened, no date yet";
        r.tick(kRmc);
        if (c.texts.empty()) r.gps.AddMarker();
        else if (c.texts.size() == 1) r.gps.AddMarker(c.texts[0]);
        else r.gps.AddMarker(c.texts[0], c.texts[1], c.texts[2]);
        const std::string file = test::readFile(dir.file("marker.dbf"));
        EXPECT_EQ(file, expectedHeader(markerLogFields(), 1, 112) + " 1994032312:35:19 48.117300 11.516667" +
                            c.fields + "\x1a")
            << c.what;
        EXPECT_FALSE(fileExists(dir.file("gps.dbf"))) << c.what;
    }
}

TEST(GpsLog, AWrongExistingFileIsRefusedAndLeftAlone) {
    std::string otherTable;
    {
        test::TempDir scratch;
        createTable(scratch.file("other.dbf"), {{"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"LAT", 'N', 10, 4}});
        otherTable = test::readFile(scratch.file("other.dbf"));
    }
    std::string markerAsGps;
    {
        test::TempDir scratch;
        createTable(scratch.file("m.dbf"), markerLogFields());
        markerAsGps = test::readFile(scratch.file("m.dbf"));
    }
    const struct {
        const char* what;
        std::string bytes;
        const char* description;
    } cases[] = {
        {"not a table", "FECHA;HORA;LAT\r\n1994-03-23;12:35:19;48.1\r\n", "tabla"},
        {"an empty file", "", "tabla"},
        {"a table of other fields", otherTable, "no es una tabla de posiciones GPS"},
        {"the marker table", markerAsGps, "no es una tabla de posiciones GPS"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::writeFile(dir.file("gps.dbf"), c.bytes);
        Receiver r(dir.path());
        r.gps.Log(true);
        r.tick(kRmc);
        r.tick(kGga);
        // The log stops, says why, and the receiver goes on.
        const std::optional<LogFailure> failure = r.gps.takeLogFailure();
        ASSERT_TRUE(failure) << c.what;
        EXPECT_NE(toUtf8(failure->reason).find(c.description), std::string::npos) << c.what << ": " << toUtf8(failure->reason);
        EXPECT_EQ(failure->path, dir.file("gps.dbf")) << c.what;
        EXPECT_FALSE(failure->marker) << c.what;
        EXPECT_EQ(r.gps.logStopped(), failure->reason) << c.what;
        EXPECT_FALSE(r.gps.lLog) << c.what << ": logging switched off";
        EXPECT_FALSE(r.gps.takeLogFailure()) << c.what << ": told once";
        r.tick(nmeaSentence("GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
        EXPECT_EQ(r.gps.cTime, "12:35:20") << c.what << ": still decoding";
        EXPECT_EQ(test::readFile(dir.file("gps.dbf")), c.bytes) << c.what << ": untouched";
        EXPECT_FALSE(isAliasOpen("GPS")) << c.what << ": not left open";
        EXPECT_TRUE(r.gps.AddMarker("x")) << c.what << ": the marker log is another file, and is written";
    }
}

// A log made or copied elsewhere under another case of the name is the log: it is extended, and
// no second file appears beside it. Without one, the log is created as "gps.dbf".
TEST(GpsLog, AnExistingLogIsFoundWhateverTheCaseOfItsName) {
    for (const char* name : {"GPS.DBF", "Gps.dbf", "gps.DBF"}) {
        test::TempDir dir;
        {
            Receiver r(dir.path());
            r.gps.Log(true);
            r.tick(kRmc);
            r.tick(kGga);
        }
        ASSERT_EQ(std::rename(dir.file("gps.dbf").c_str(), dir.file(name).c_str()), 0);
        {
            Receiver r(dir.path());
            r.gps.Log(true);
            r.tick(kRmc);
            r.tick(kGga);
        }
        EXPECT_FALSE(fileExists(dir.file("gps.dbf"))) << name << ": a second log beside it";
        const std::string bytes = test::readFile(dir.file(name));
        EXPECT_EQ(bytes[4], 2) << name << ": extended";
        EXPECT_EQ(bytes.size(), 258u + 2 * 50 + 1) << name;
    }
}

// A log made when SAT had one digit (N 1 0, records of 49 bytes) stays in use: it is extended in
// its own layout, with SAT blank for ten satellites or more.
TEST(GpsLog, ALogWithTheOneDigitSatelliteFieldIsExtendedAsItIs) {
    test::TempDir dir;
    std::vector<FieldSpec> old = gpsLogFields();
    old[4].length = 1;
    createTable(dir.file("gps.dbf"), old);
    std::string bytes = test::readFile(dir.file("gps.dbf"));
    bytes[29] = 0;  // as the program wrote it before it declared the code page
    test::writeFile(dir.file("gps.dbf"), bytes);
    {
        Receiver r(dir.path());
        r.gps.Log(true);
        r.tick(kRmc);
        r.tick(kGga);
        r.tick(nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,12,0.9,545.4,M,46.9,M,,"));
    }
    const std::string file = test::readFile(dir.file("gps.dbf"));
    EXPECT_EQ(file.substr(0, 258), bytes.substr(0, 4) + std::string("\x02\0\0\0", 4) + bytes.substr(8, 250))
        << "the header as it was but for the count";
    EXPECT_EQ(file.substr(258), " 1994032312:35:19 48.117300 11.516667" "8" "  545" " 41.44"
                                " 1994032312:35:19 48.117300 11.516667" " " "  545" " 41.44" "\x1a");
}

// ---- read back by an independent reader ----------------------------------------------------

bool haveDbfread() { return test::run("/usr/bin/python3", {"-c", "import dbfread"}).status == 0; }

// One line a record: the values as python3-dbfread reads them, decoding the texts by the code page
// that the table declares.
std::vector<std::string> readBack(const std::string& path) {
    const std::string script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
        "print(len(t))\n"
        "for r in t:\n"
        "    print('|'.join(repr(v) for v in r.values()))\n";
    const test::ProcessResult r = test::run("/usr/bin/python3", {"-c", script, path});
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < r.out.size()) {
        const std::size_t nl = r.out.find('\n', at);
        lines.push_back(r.out.substr(at, nl - at));
        at = nl + 1;
    }
    if (r.status != 0) lines.insert(lines.begin(), "error: " + r.err);
    return lines;
}

TEST(GpsLog, AnIndependentReaderReadsEveryValue) {
    if (!haveDbfread()) FAIL() << "python3-dbfread is not installed (tools/install-deps installs it)";
    test::TempDir dir;
    {
        Receiver r(dir.path());
        r.gps.Log(true);
        r.tick(kRmc);
        r.tick(kGga);
        r.tick(nmeaSentence("GPGGA,235959,3716.815,N,12118.8514,W,2,12,1.0,-12.6,M,,M,,"));
        r.tick(nmeaSentence("GPRMC,,A,,,,,,,,,N"));
        r.gps.AddMarker("Fuente \xba", "", "\"x\"");
        r.gps.AddMarker(fromUtf8("Camión"), fromUtf8("Señal débil"), fromUtf8("Ñandú"));
    }
    EXPECT_EQ(readBack(dir.file("gps.dbf")),
              (std::vector<std::string>{
                  "3",
                  "datetime.date(1994, 3, 23)|'12:35:19'|48.1173|11.516667|8|545|41.44",
                  "datetime.date(1994, 3, 23)|'23:59:59'|37.28025|-121.31419|12|-13|41.44",
                  "None|'23:59:59'|37.28025|-121.31419|12|-13|0.0",
              }));
    EXPECT_EQ(readBack(dir.file("marker.dbf")),
              (std::vector<std::string>{"2", "None|'23:59:59'|37.28025|-121.31419|'Fuente º'|''|'\"x\"'",
                                        "None|'23:59:59'|37.28025|-121.31419|'Camión'|'Señal débil'|'Ñandú'"}));
}

// ---- a crash leaves only whole records ----------------------------------------------------

// The values of the child's record n: every field changes with n, so that a record cut short, or
// blank, or holding another record's fields is seen.
struct ChildRecord {
    std::string time;  // hhmmss
    std::string sats;
    std::string alt;
};
ChildRecord childRecord(long n) {
    const long seconds = n % 86400;
    const auto two = [](long v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    return {two(seconds / 3600) + two(seconds / 60 % 60) + two(seconds % 60), std::to_string(n % 90 + 10),
            std::to_string(n % 1000)};
}

// The child: a receiver logging in a loop, reporting "N" on standard output after each append
// returned. Run as this test binary with ZENTRAV_LOG_CHILD naming the folder.
void runLoggingChild(const std::string& folder) {
    ManualTimers timers;
    FeedPortWaiter feed;
    RecordingMessages messages;
    NoCursors cursors;
    TGps gps(GpsPlatform{timers, feed, messages, cursors, folder});
    gps.Log(true);
    feed.push(kRmc);
    gps.LeeNMEA();
    for (int n = 1;; ++n) {
        const ChildRecord c = childRecord(n);
        feed.push(nmeaSentence("GPGGA," + c.time + ",4807.038,N,01131.000,E,1," + c.sats + ",0.9," + c.alt + ",M,,M,,"));
        gps.LeeNMEA();
        const std::string line = std::to_string(n) + "\n";
        if (::write(1, line.data(), line.size()) < 0) _exit(3);
    }
}

// The child is killed at random moments, again and again on the same log. After each kill every
// counted record is checked field by field with the independent reader: each is whole, with the
// values of its own append; the appends that returned are all counted, and at most one more
// (counted before its report) is.
TEST(GpsLog, AKilledLoggerLeavesOnlyWholeRecords) {
    if (!haveDbfread()) FAIL() << "python3-dbfread is not installed (tools/install-deps installs it)";
    test::TempDir dir;
    std::mt19937 random(20260101);
    std::vector<long> runOf;  // for each counted record: the child's own number n of it
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        test::Process child(::testing::internal::GetArgvs()[0], {"--gtest_filter=GpsLogChild.Run"},
                            {{"ZENTRAV_LOG_CHILD", dir.path()}});
        // Once the child has appended this run (however slow its start), kill it at a random moment.
        const std::size_t sizeBefore = test::readFile(dir.file("gps.dbf")).size();
        for (int wait = 0; wait < 1000 && test::readFile(dir.file("gps.dbf")).size() < sizeBefore + 2 * 50; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
        child.kill(SIGKILL);
        const test::ProcessResult r = child.wait(10000);
        EXPECT_FALSE(r.exited) << "killed, not ended: " << r.err;
        long reported = 0;  // the child's own reports are the lines of digits alone
        for (std::size_t at = 0; at < r.out.size();) {
            const std::size_t nl = r.out.find('\n', at);
            if (nl == std::string::npos) break;
            const std::string line = r.out.substr(at, nl - at);
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) reported = std::stol(line);
            at = nl + 1;
        }
        ASSERT_TRUE(fileExists(dir.file("gps.dbf"))) << r.err;

        const std::string bytes = test::readFile(dir.file("gps.dbf"));
        ASSERT_GE(bytes.size(), 259u);
        const long counted = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8 |
                             static_cast<unsigned char>(bytes[6]) << 16;
        const long before = static_cast<long>(runOf.size());
        EXPECT_GE(counted, before + reported) << "every append that returned is counted";
        EXPECT_LE(counted, before + reported + 1);
        for (long n = 1; before + n <= counted; ++n) runOf.push_back(n);

        // The reader reads up to the end-of-file mark: a record written whole but not counted yet
        // when the kill came may show as well; the next run writes over it.
        const std::vector<std::string> lines = readBack(dir.file("gps.dbf"));
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(lines[0].find("error"), std::string::npos) << lines[0];
        const long read = std::stol(lines[0]);
        EXPECT_TRUE(read == counted || read == counted + 1) << read << " read, " << counted << " counted";
        for (long k = 1; k <= std::min(read, counted + 1); ++k) {
            const long n = k <= counted ? runOf[static_cast<std::size_t>(k - 1)] : counted - before + 1;
            const ChildRecord c = childRecord(n);
            const std::string expected = "datetime.date(1994, 3, 23)|'" + c.time.substr(0, 2) + ":" + c.time.substr(2, 2) +
                                         ":" + c.time.substr(4, 2) + "'|48.1173|11.516667|" + c.sats + "|" + c.alt +
                                         "|41.44";
            ASSERT_EQ(lines[static_cast<std::size_t>(k)], expected) << "record " << k << " of " << counted;
        }
    }
    EXPECT_GT(runOf.size(), 10u) << "the child appended between its starts and its kills";
}

TEST(GpsLogChild, Run) {
    const char* folder = std::getenv("ZENTRAV_LOG_CHILD");
    if (!folder) GTEST_SKIP() << "the child of AppendsSurviveAKilledProcess";
    runLoggingChild(folder);
}

}  // namespace
}  // namespace zentrav
