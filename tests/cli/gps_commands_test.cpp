// SPDX-License-Identifier: GPL-3.0-or-later
// zentrav-cli nmea and gps-sim from outside: what a receiver fed from a file prints, usage errors,
// and the simulator's line read through the serial layer.
#include <gtest/gtest.h>
#include <signal.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "gps/nmea.h"
#include "gps/tgps.h"
#include "serial/comport.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
}

test::ProcessResult cli(const std::vector<std::string>& args, const std::optional<std::string>& input = {}) {
    return test::run(test::builtProgram("zentrav-cli"), args, {}, input);
}

// Both sentences come from one file with --lines, so each line is one read and gives one printed
// object. After the GGA alone, the RMC members (cDate, cSpeed) are still null. aNMEA[0] holds the
// sentence without its '$', and the other two slots are empty. nLat is 48 + 7.038/60 = 48.1173,
// and nLong is 11 + 31.000/60 = 11.516666667.
TEST(NmeaCommand, OneJsonObjectPerTick) {
    test::TempDir dir;
    test::writeFile(dir.file("fix.nmea"), kGga + kRmc);
    const test::ProcessResult r = cli({"nmea", "--lines", dir.file("fix.nmea")});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_EQ(out[0],
              R"({"aNMEA":["GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n","",""],)"
              R"("cNMEA":"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n","cTime":"12:35:19",)"
              R"("cDate":null,"cLat":"4807.038","cNS":"N","cLong":"01131.000","cEW":"E","nLat":48.1173,)"
              R"("nLong":11.516666667,"cLoc":"JN58SC","cFix":"1","cSats":"08","cAlt":"545.4","cSpeed":null,)"
              R"("CMsgErr":"OK","nRetry":0,"lGps":true,"lLog":false,)"
              R"("sky":{"mode":0,"pdop":null,"hdop":null,"vdop":null,"course":null,"errors":null,"satellites":null}})");
    // The RMC tick adds its date (230394 read as day, month, year) and its speed. It keeps cTime
    // from the earlier GGA, so members persist from tick to tick.
    EXPECT_NE(out[1].find(R"("cDate":"23/03/94")"), std::string::npos) << out[1];
    EXPECT_NE(out[1].find(R"("cSpeed":"41.440")"), std::string::npos) << out[1];
    EXPECT_NE(out[1].find(R"("cTime":"12:35:19")"), std::string::npos) << "GGA members kept: " << out[1];
}

// The sky as the member "sky" of every object: null for what the receiver has not sent, the
// numbers in their shortest text as decoded.
TEST(NmeaCommand, TheSkyOfARecording) {
    const std::string fixtures = std::string(ZENTRAV_SOURCE_DIR) + "/tests/gps/fixtures/";
    // Returns the value of the "sky" member. The 7 skips the text ,"sky": and the 8 also drops the
    // closing brace of the whole object. When "sky" is missing, the whole line comes back so that
    // the failure message shows it.
    auto skyOf = [](const std::string& line) {
        const std::size_t at = line.find(R"(,"sky":)");
        return at == std::string::npos ? line : line.substr(at + 7, line.size() - at - 8);
    };
    // The older form: after the first second's last GSV (RMC, VTG, GGA, two GNGSA, five GSV).
    const test::ProcessResult old = cli({"nmea", "--lines", fixtures + "sky-nmea40.nmea"});
    ASSERT_EQ(old.status, 0) << old.err;
    const std::vector<std::string> oldOut = lines(old.out);
    // Checking the count first keeps the index 9 below inside the output.
    ASSERT_EQ(oldOut.size(), 66u);
    // GPS entries keep svid and prn equal. GLONASS entries are numbered from 65, so svid 1 prints
    // as prn 65 and svid 17 as prn 81.
    EXPECT_EQ(skyOf(oldOut[9]),
              R"({"mode":2,"pdop":2.6,"hdop":1.48,"vdop":2.14,"course":null,"errors":null,"satellites":[)"
              R"({"gnss":"GPS","svid":2,"prn":2,"el":67,"az":312,"snr":44,"used":true},)"
              R"({"gnss":"GPS","svid":5,"prn":5,"el":12,"az":41,"snr":26,"used":true},)"
              R"({"gnss":"GPS","svid":10,"prn":10,"el":55,"az":190,"snr":47,"used":true},)"
              R"({"gnss":"GPS","svid":12,"prn":12,"el":33,"az":82,"snr":39,"used":true},)"
              R"({"gnss":"GPS","svid":15,"prn":15,"el":21,"az":260,"snr":37,"used":false},)"
              R"({"gnss":"GPS","svid":18,"prn":18,"el":48,"az":115,"snr":45,"used":false},)"
              R"({"gnss":"GPS","svid":23,"prn":23,"el":9,"az":331,"snr":22,"used":false},)"
              R"({"gnss":"GPS","svid":24,"prn":24,"el":38,"az":58,"snr":43,"used":false},)"
              R"({"gnss":"GPS","svid":25,"prn":25,"el":74,"az":221,"snr":46,"used":false},)"
              R"({"gnss":"GLONASS","svid":1,"prn":65,"el":18,"az":30,"snr":31,"used":true},)"
              R"({"gnss":"GLONASS","svid":2,"prn":66,"el":61,"az":74,"snr":42,"used":true},)"
              R"({"gnss":"GLONASS","svid":3,"prn":67,"el":40,"az":203,"snr":42,"used":false},)"
              R"({"gnss":"GLONASS","svid":8,"prn":72,"el":11,"az":329,"snr":25,"used":false},)"
              R"({"gnss":"GLONASS","svid":11,"prn":75,"el":52,"az":297,"snr":45,"used":false},)"
              R"({"gnss":"GLONASS","svid":12,"prn":76,"el":25,"az":354,"snr":35,"used":false},)"
              R"({"gnss":"GLONASS","svid":17,"prn":81,"el":30,"az":120,"snr":36,"used":false}]})")
        << oldOut[9];

    // NMEA 4.10, from the cold start on.
    const test::ProcessResult r = cli({"nmea", "--lines", fixtures + "sky-nmea410.nmea"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = lines(r.out);
    // Each case names an output line and a piece that must appear inside its sky member. The same
    // line (98) can carry several pieces.
    ASSERT_EQ(out.size(), 300u);
    const struct {
        std::size_t line;
        const char* sky;  // a part of the member
    } cases[] = {
        {0, R"({"mode":0,"pdop":null,"hdop":null,"vdop":null,"course":null,"errors":null,"satellites":null})"},
        {3, R"({"mode":1,"pdop":99.99,"hdop":99.99,"vdop":99.99,"course":null,"errors":null,"satellites":null})"},
        {7, R"("satellites":null)"},  // the first message of a cycle of three
        {9, R"("satellites":[{"gnss":"GPS","svid":2,"prn":2,"el":67,"az":312,"snr":44,"used":false},)"
            R"({"gnss":"GPS","svid":5,"prn":5,"el":12,"az":41,"snr":null,"used":false},)"},
        {23, R"("errors":{"lat":null,"lon":null,"alt":null})"},
        {98, R"({"mode":3,"pdop":1.21,"hdop":0.62,"vdop":1.04,"course":12.4,"errors":{"lat":1.4,"lon":1.1,"alt":2.3},)"},
        {98, R"({"gnss":"BeiDou","svid":29,"prn":29,"el":61,"az":330,"snr":43,"used":true},)"
             R"({"gnss":"BeiDou","svid":30,"prn":30,"el":9,"az":10,"snr":25,"used":false},{"gnss":"GLONASS","svid":1,)"},
        {98, R"({"gnss":"SBAS","svid":136,"prn":49,"el":41,"az":139,"snr":36,"used":false})"},
    };
    // Pieces are found by substring search, not compared whole, so the cases need not spell out
    // the full list of satellites.
    for (const auto& c : cases) EXPECT_NE(skyOf(out[c.line]).find(c.sky), std::string::npos) << c.line << ": " << out[c.line];
}

// kGga is 67 bytes and kRmc is 70, so 137 bytes arrive on standard input. Reads of 100 bytes give
// 2 ticks. Reads of 1 byte give 137 ticks, and the last tick still shows the whole RMC in
// aNMEA[0], so bytes gather across reads until a sentence is complete. The default read takes all
// 137 bytes at once.
TEST(NmeaCommand, ReadsOfAGivenSize) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::size_t ticks;
        const char* part;  // in the last line
    } cases[] = {
        {"one read decodes both sentences", {"nmea"}, 1, R"("cTime":"12:35:19","cDate":"23/03/94")"},
        {"reads of 100 bytes: each cut sentence finished by the next read", {"nmea", "--read-size", "100"}, 2,
         R"("cTime":"12:35:19","cDate":"23/03/94")"},
        {"reads of 1 byte", {"nmea", "--read-size", "1"}, kGga.size() + kRmc.size(),
         R"("aNMEA":["GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n","",""])"},
        {"standard input by name", {"nmea", "-"}, 1, R"("cSpeed":"41.440")"},
    };
    for (const auto& c : cases) {
        // The same two sentences go to every case on standard input. The "-" case shows that a
        // file named "-" means that input too.
        const test::ProcessResult r = cli(c.args, kGga + kRmc);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        const std::vector<std::string> out = lines(r.out);
        ASSERT_EQ(out.size(), c.ticks) << c.what;
        EXPECT_NE(out.back().find(c.part), std::string::npos) << c.what << ": " << out.back();
    }
}

// Each line is one read; of a line longer than any sentence only one sentence's worth is kept, and
// the rest is skipped and counted: what follows is decoded as ever.
TEST(NmeaCommand, AnOverLongLineKeepsOneSentencesWorth) {
    // Each input is an over-long line followed by one valid GGA, so every case must give 2 ticks.
    // The skipped counts are the line lengths minus 1024: 1500 gives 476, 1 << 20 (1048576) gives
    // 1047552, and 3000 gives 1976. A line of exactly 1024 bytes is within the limit and reports
    // nothing.
    const struct {
        const char* what;
        std::string input;
        std::size_t ticks;
        std::string firstPiece;  // aNMEA[0] of the first read
        std::string err;
    } cases[] = {
        {"a line of 1024 bytes is whole", std::string(1024, 'x') + "\n" + kGga, 2, std::string(1024, 'x') + "\\n", ""},
        {"a line of 1500 bytes", std::string(1500, 'x') + "\n" + kGga, 2, std::string(1024, 'x') + "\\n",
         "zentrav-cli nmea: 1 line(s) longer than 1024 bytes: 476 bytes skipped beyond their first 1024\n"},
        {"a megabyte of NUL bytes without a line end", std::string(1 << 20, '\0') + "\n" + kGga, 2, "",
         "zentrav-cli nmea: 1 line(s) longer than 1024 bytes: 1047552 bytes skipped beyond their first 1024\n"},
        {"the last line, long and without its end", kGga + std::string(3000, 'y'), 2, kGga.substr(1, kGga.size() - 3) + "\\r\\n",
         "zentrav-cli nmea: 1 line(s) longer than 1024 bytes: 1976 bytes skipped beyond their first 1024\n"},
    };
    for (const auto& c : cases) {
        const test::ProcessResult r = cli({"nmea", "--lines"}, c.input);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        const std::vector<std::string> out = lines(r.out);
        ASSERT_EQ(out.size(), c.ticks) << c.what;
        // The opening {"aNMEA":[" is 11 characters. Adding 1 for the closing quote gives the 12
        // used to cut the prefix.
        EXPECT_EQ(out[0].substr(0, 12 + c.firstPiece.size()), "{\"aNMEA\":[\"" + c.firstPiece + "\"") << c.what;
        // Proves that the GGA after the over-long line was still decoded.
        EXPECT_NE(r.out.find(R"("cTime":"12:35:19")"), std::string::npos) << c.what;
        // The whole standard error is compared, so a line of 1024 bytes must print nothing there.
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

TEST(NmeaCommand, TextsAreUtf8AndEscaped) {
    // The sentence carries a quote, a backslash, a tab, the control byte 0x01 and the byte 0xBA,
    // and it has no checksum. The expected text shows JSON escapes for the first four. 0xBA comes
    // out as the character º, which is that byte's meaning in Latin-1, re-encoded as UTF-8.
    const std::string line = std::string("$GPTXT,\"quoted\"\\back\ttab\x01\xba") + "\r\n";
    const test::ProcessResult r = cli({"nmea", "--lines"}, line);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(R"("aNMEA":["GPTXT,\"quoted\"\\back\ttab\u0001º\r\n","",""])"), std::string::npos) << r.out;
}

// Usage errors end with status 2, and a file that cannot be opened ends with status 1. Either way
// stdout stays empty and stderr quotes the offending token or names what is missing. Together with
// the 1 and 100 accepted above, the --read-size cases show 0 and 65537 refused.
TEST(NmeaCommand, UsageErrorsQuoteTheBadToken) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {{"nmea", "--read-size", "0"}, 2, "'0'"},
        {{"nmea", "--read-size", "65537"}, 2, "'65537'"},
        {{"nmea", "--read-size", "ten"}, 2, "'ten'"},
        {{"nmea", "--read-size"}, 2, "'--read-size' needs a value"},
        {{"nmea", "--lines", "--read-size", "5"}, 2, "exclude each other"},
        {{"nmea", "--frob"}, 2, "'--frob'"},
        {{"nmea", "a.nmea", "b.nmea"}, 2, "'b.nmea'"},
        {{"nmea", "/nonexistent/x.nmea"}, 1, "'/nonexistent/x.nmea'"},
        {{"gps-sim", "--baud", "fast"}, 2, "'fast'"},
        {{"gps-sim", "--link"}, 2, "'--link' needs a value"},
        {{"gps-sim", "--wait"}, 2, "'--wait'"},
        {{"gps-sim", "/nonexistent/x.nmea"}, 1, "'/nonexistent/x.nmea'"},
        {{"gps-sim", "--baud", "12345"}, 2, "'12345'"},
        {{"gps-sim", "--talker", "gp"}, 2, "'gp'"},
        {{"gps-sim", "--talker", "GPS"}, 2, "'GPS'"},
        {{"watch"}, 2, "no port given"},
        {{"watch", "COM0"}, 2, "'COM0'"},
        {{"watch", "ttyUSB0"}, 2, "'ttyUSB0'"},
        {{"watch", "COM4", "COM5"}, 2, "'COM5'"},
        {{"watch", "COM4", "--ticks", "0"}, 2, "'0'"},
        {{"watch", "COM4", "--follow"}, 2, "'--follow'"},
    };
    for (const auto& c : cases) {
        std::string line;
        // Builds the command line as text, only for the failure messages.
        for (const std::string& a : c.args) line += a + " ";
        // An empty standard input means no case can block waiting on the terminal.
        const test::ProcessResult r = cli(c.args, std::string());
        ASSERT_TRUE(r.exited) << line;
        EXPECT_EQ(r.status, c.status) << line;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << line << "\n" << r.err;
        EXPECT_EQ(r.out, "") << line;
    }
}

// The three cases run in order against one folder, so each case's counts include the records left
// by the runs before it. Three ticks (RMC, GGA, GGA) add 2 GPS records per logging run. A run
// without --log or --mark leaves both tables as they were.
TEST(NmeaCommand, LogsAndMarksInTheGivenFolder) {
    test::TempDir dir;
    const std::string input = kRmc + kGga + kGga;
    const struct {
        const char* what;
        std::vector<std::string> options;
        int gpsRecords, markerRecords;  // -1: no file
        std::string markerTexts;
    } cases[] = {
        {"log and mark", {"--log", "--mark", "Fuente|º|x"}, 2, 1,
         "Fuente" + std::string(19, ' ') + std::string("\xba", 1) + std::string(24, ' ') + "x" + std::string(24, ' ')},
        {"a second run appends", {"--log", "--mark", "|dos"}, 4, 2, std::string(25, ' ') + "dos" + std::string(47, ' ')},
        {"neither", {}, 4, 2, std::string(25, ' ') + "dos" + std::string(47, ' ')},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"nmea", "--lines", "--dir", dir.path()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test::ProcessResult r = cli(args, input);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(lines(r.out).size(), 3u) << c.what;
        EXPECT_NE(r.out.find(c.options.empty() ? R"("lLog":false)" : R"("lLog":true)"), std::string::npos) << c.what;
        const std::string gps = test::readFile(dir.file("gps.dbf"));
        const std::string marker = test::readFile(dir.file("marker.dbf"));
        // gps.dbf is a 258-byte header, then 50 bytes per record, then one closing byte. Two
        // records therefore make 259 + 100 = 359 bytes. marker.dbf uses records of 112 bytes.
        EXPECT_EQ(gps.size(), 259u + 50u * static_cast<unsigned>(c.gpsRecords)) << c.what;
        ASSERT_EQ(marker.size(), 259u + 112u * static_cast<unsigned>(c.markerRecords)) << c.what;
        // This reads the first GPS record, which is the same in every case. Its fields are a
        // space, the date as 19940323, the time, the latitude, the longitude, the satellite count,
        // the altitude, and the speed (41.44 km/h from 22.4 knots).
        EXPECT_EQ(gps.substr(258, 50), " 1994032312:35:19 48.117300 11.516667" " 8" "  545" " 41.44") << c.what;
        // The last 75 bytes before the closing byte are the three mark texts of the newest marker
        // record.
        EXPECT_EQ(marker.substr(marker.size() - 1 - 75, 75), c.markerTexts) << c.what;
    }

    // Four '|'-separated texts are one too many, and that is a usage error.
    const test::ProcessResult four = cli({"nmea", "--dir", dir.path(), "--mark", "a|b|c|d"}, input);
    EXPECT_EQ(four.status, 2);
    EXPECT_NE(four.err.find("'a|b|c|d'"), std::string::npos) << four.err;

    // A folder that does not exist means the table cannot be created. Unlike a usage error, this
    // gives status 1 and a message in Spanish.
    const test::ProcessResult missing = cli({"nmea", "--lines", "--dir", dir.file("no-such-folder"), "--log"}, input);
    EXPECT_EQ(missing.status, 1) << "a table that cannot be created ends the run";
    EXPECT_NE(missing.err.find("No se puede crear el fichero"), std::string::npos) << missing.err;
}

// Polls up to 500 times, 10 ms apart, for about five seconds. lstat finds the symbolic link itself
// even before its target can be opened.
bool waitForPath(const std::string& path) {
    for (int i = 0; i < 500; ++i) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Reads the line through the serial layer for about `ms`.
std::string listen(int handle, int ms) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) got += COMREAD(handle, 1024);
    return got;
}

TEST(GpsSimCommand, SendsTheFilesLinesOnItsLine) {
    test::TempDir dir;
    test::writeFile(dir.file("fix.nmea"), kGga + kRmc);
    const std::string link = dir.file("gps");
    // The simulator makes a pseudo-terminal and puts a symbolic link to it at `link`. The test
    // waits for that link before opening the port.
    test::Process sim(test::builtProgram("zentrav-cli"), {"gps-sim", "--link", link, dir.file("fix.nmea")});
    ASSERT_TRUE(waitForPath(link));
    // ZENTRAV_COM4 maps port 4 to the link for OPENCOM below.
    test::ScopedEnv device("ZENTRAV_COM4", link);
    RecordingMessages messages;
    const int handle = OPENCOM(messages, 4, 4800);
    // On failure, the first message box recorded during the open explains why.
    ASSERT_GT(handle, 0) << (messages.boxes.empty() ? "" : messages.boxes[0].text);
    // The lines may have gone out before the port was opened: they wait in the line.
    EXPECT_EQ(listen(handle, 1500), kGga + kRmc);
    COMCLOSE(handle);
    // After SIGINT the simulator must exit with status 0, print its pseudo-terminal's path on
    // stdout, and remove the link.
    sim.kill(SIGINT);
    const test::ProcessResult r = sim.wait(5000);
    ASSERT_TRUE(r.exited) << "ends cleanly on Ctrl-C";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 9), "/dev/pts/") << r.out;
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link is removed";
}

// With no file, the simulator makes its own moving position fix. 3.5 seconds of listening must
// hold at least two full seconds of sentences, and each one is fed back through a TGps receiver.
TEST(GpsSimCommand, WithoutAFileAMovingFixEverySecond) {
    test::TempDir dir;
    const std::string link = dir.file("gps");
    test::Process sim(test::builtProgram("zentrav-cli"), {"gps-sim", "--link", link});
    ASSERT_TRUE(waitForPath(link));
    test::ScopedEnv device("ZENTRAV_COM4", link);
    RecordingMessages messages;
    const int handle = OPENCOM(messages, 4, 4800);
    ASSERT_GT(handle, 0);
    std::time_t started = std::time(nullptr);
    const std::string heard = listen(handle, 3500);
    COMCLOSE(handle);

    // Each sentence heard, given to a receiver on its own.
    ManualTimers timers;
    FeedPortWaiter feed;
    NoCursors cursors;
    TGps gps(GpsPlatform{timers, feed, messages, cursors});
    std::vector<double> latitudes;
    int rmc = 0;
    for (const std::string& line : lines(heard)) {
        // FeedPortWaiter hands the pushed line to the receiver as if it came from a port. LeeNMEA
        // then decodes it.
        feed.push(line + "\n");
        gps.LeeNMEA();
        if (gps.aNMEA[0] != gps.cNMEA) continue;  // did not pass (the last, cut short)
        // rfind with position 0 only matches at the start, so it works as a prefix test.
        if (line.rfind("$GPGGA", 0) == 0) latitudes.push_back(gps.nLat);
        if (line.rfind("$GPRMC", 0) == 0) ++rmc;
    }
    EXPECT_GE(rmc, 2) << heard;
    ASSERT_GE(latitudes.size(), 2u) << "GGA sentences with correct checksums, one a second";
    EXPECT_LT(latitudes[0], latitudes[1]) << "moving north";
    // Near 40.42 N, 3.70 W the locator is IN80DK. The speed "22.200" is 12 knots at the 1.85
    // factor that turned 22.4 knots into 41.440 above.
    EXPECT_NEAR(gps.nLat, 40.42, 0.05);
    EXPECT_NEAR(gps.nLong, -3.70, 0.05);
    EXPECT_EQ(gps.cFix, "1");
    EXPECT_EQ(gps.cLoc, "IN80DK");
    ASSERT_TRUE(gps.cDate);
    char today[16], yesterday[16];
    std::tm utc{};
    gmtime_r(&started, &utc);
    std::strftime(today, sizeof today, "%d/%m/%y", &utc);
    // The sentences carry the UTC date, and the run may cross midnight, so the day before the
    // start is also accepted.
    started -= 86400;
    gmtime_r(&started, &utc);
    std::strftime(yesterday, sizeof yesterday, "%d/%m/%y", &utc);
    EXPECT_TRUE(*gps.cDate == today || *gps.cDate == yesterday) << *gps.cDate;
    EXPECT_EQ(gps.cSpeed, "22.200");
    sim.kill(SIGTERM);
    const test::ProcessResult r = sim.wait(5000);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
}

// A regular file at the link's path makes the simulator stop with status 1, and the file keeps its
// contents.
TEST(GpsSimCommand, NeverReplacesAFileWithItsLink) {
    test::TempDir dir;
    test::writeFile(dir.file("notes.txt"), "keep me");
    const test::ProcessResult r = cli({"gps-sim", "--link", dir.file("notes.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists and is not a symbolic link"), std::string::npos) << r.err;
    EXPECT_EQ(test::readFile(dir.file("notes.txt")), "keep me");
}

// A receiver at 9600 baud sending GN sentences, read at the speed given with its name, then found
// by the hunt: at 4800 the line brings only garbage until the receiver moves to 9600.
TEST(GpsSimCommand, AReceiverAt9600IsFoundByTheHunt) {
    test::TempDir dir;
    const std::string link = dir.file("gps");
    test::Process sim(test::builtProgram("zentrav-cli"), {"gps-sim", "--baud", "9600", "--talker", "GN", "--link", link});
    ASSERT_TRUE(waitForPath(link));
    NoCursors cursors;
    RecordingMessages messages;
    // One tick: the read lasts about as long as the receiver takes to send a fix.
    auto tick = [](ManualTimers& timers, PollPortWaiter& waiter) {
        ASSERT_TRUE(timers.timers().at(0)->fire());
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
        while (std::chrono::steady_clock::now() < end) waiter.dispatch(50);
        timers.timers().at(1)->fire();
    };

    {
        test::ScopedEnv device("ZENTRAV_COM5", link + "@9600");
        ManualTimers timers;
        PollPortWaiter waiter;
        TGps gps(GpsPlatform{timers, waiter, messages, cursors});
        ASSERT_TRUE(gps.Conecta(5)) << (messages.boxes.empty() ? "" : messages.boxes[0].text);
        for (int k = 0; k < 3 && !gps.cDate; ++k) tick(timers, waiter);
        EXPECT_TRUE(gps.cDate) << "the fixed speed is the receiver's";
        EXPECT_TRUE(gps.cTime);
        ASSERT_TRUE(gps.cNMEA);
        // The --talker option shows up as the first two letters of the kept sentence.
        EXPECT_EQ(gps.cNMEA->substr(0, 2), "GN");
    }

    test::ScopedEnv device("ZENTRAV_COM4", link);
    ManualTimers timers;
    PollPortWaiter waiter;
    TGps gps(GpsPlatform{timers, waiter, messages, cursors});
    ASSERT_TRUE(gps.Conecta(4));
    std::vector<std::string> seen;  // the link in words after each tick, when it changed
    int ticks = 0;
    // Records the link state in words each time it changes, so the test can check that "Conectado"
    // was passed through. The loop stops at the first time decoded, or after 12 ticks.
    for (; ticks < 12 && !gps.cTime; ++ticks) {
        tick(timers, waiter);
        const std::string words = linkWords(gps.status());
        if (seen.empty() || seen.back() != words) seen.push_back(words);
    }
    ASSERT_TRUE(gps.cTime) << "found within " << ticks << " ticks";
    // Twelve ticks are allowed for the loop, but success must come within 2. Trying each speed a
    // whole tick at a time would take longer.
    EXPECT_LE(ticks, 2) << "each speed is judged from a short read, not from whole ticks";
    EXPECT_EQ(gps.status().baud, 9600);
    EXPECT_EQ(gps.status().link, GpsLink::Receiving);
    EXPECT_TRUE(gps.lGps);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Conectado"), seen.end());
    // Two more ticks prove that the hunt does not move away from 9600 once it has worked, that no
    // retry is counted, and that no message box was raised.
    tick(timers, waiter);
    tick(timers, waiter);
    EXPECT_EQ(gps.status().baud, 9600) << "the speed that passed is kept";
    EXPECT_EQ(gps.nRetry, 0);
    EXPECT_TRUE(messages.boxes.empty());
    // The receiver is ended before the simulator is killed, so its port is closed while the line
    // still exists.
    gps.End();
    sim.kill(SIGTERM);
    EXPECT_TRUE(sim.wait(5000).exited);
}

// The simulator's line read at speeds it does not know: no crash, nothing clean, and the line
// good again once its reader sets the receiver's speed.
TEST(GpsSimCommand, AReaderAtAnUnknownSpeedGetsNothingClean) {
    test::TempDir dir;
    const std::string link = dir.file("gps");
    test::Process sim(test::builtProgram("zentrav-cli"), {"gps-sim", "--baud", "4800", "--link", link});
    ASSERT_TRUE(waitForPath(link));
    // The link is opened directly, without the serial layer, so the test controls the line's speed
    // itself.
    const int handle = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    // Raw mode with the same input and output speed. Ignoring parity errors and breaks keeps them
    // out of the data. Flushing input drops bytes already received before the change, so each
    // listen sees only the new speed.
    auto setSpeed = [&](speed_t speed) {
        termios t{};
        ASSERT_EQ(tcgetattr(handle, &t), 0);
        cfmakeraw(&t);
        t.c_iflag |= IGNPAR | IGNBRK;
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        ASSERT_EQ(tcsetattr(handle, TCSANOW, &t), 0);
        tcflush(handle, TCIFLUSH);
    };
    EXPECT_EQ(listen(handle, 1500).find("GGA,"), std::string::npos) << "nothing clean before the reader sets the line";
    // B0 and B500000 are speeds the simulator does not use. Neither may yield a "GGA," or stop the
    // simulator.
    for (const speed_t speed : {B0, B500000}) {
        setSpeed(speed);
        EXPECT_EQ(listen(handle, 1500).find("GGA,"), std::string::npos) << speed;
        EXPECT_TRUE(sim.running()) << speed << ": the simulator lives on";
    }
    setSpeed(B4800);
    EXPECT_NE(listen(handle, 2500).find("GGA,"), std::string::npos) << "clean at the receiver's speed";
    close(handle);
    sim.kill(SIGTERM);
    EXPECT_TRUE(sim.wait(5000).exited);
}

TEST(WatchCommand, PrintsEachTickAndLogs) {
    test::TempDir dir;
    const std::string link = dir.file("gps");
    test::Process sim(test::builtProgram("zentrav-cli"), {"gps-sim", "--talker", "GN", "--link", link});
    ASSERT_TRUE(waitForPath(link));
    // The fifth argument gives the run 30 000 to finish. The simulator is killed only after watch
    // has returned.
    const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"),
                                            {"watch", "COM4", "--ticks", "3", "--log", "--dir", dir.path()},
                                            {{"ZENTRAV_COM4", link}}, std::string(), 30000);
    sim.kill(SIGTERM);
    sim.wait(5000);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    EXPECT_NE(out.back().find(R"("cFix":"1")"), std::string::npos) << out.back();
    EXPECT_NE(out.back().find(R"("CMsgErr":"OK","nRetry":0,"lGps":true,"lLog":true,"sky":)"), std::string::npos) << out.back();
    EXPECT_NE(out.back().find(R"("cLoc":"IN80)"), std::string::npos) << out.back();
    // The link first reports no data at 4800 baud, then "Conectado", and both reports go to
    // stderr.
    EXPECT_NE(r.err.find("zentrav-cli watch: Com4: Sin datos del GPS (4800 baudios)\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zentrav-cli watch: Com4: Conectado (4800 baudios)\n"), std::string::npos) << r.err;
    // One record for each tick that read a sentence with the fix held: every tick here.
    const std::string gps = test::readFile(dir.file("gps.dbf"));
    ASSERT_GE(gps.size(), 259u);
    // Header byte 4 holds the record count. It must match the 3 records on disk, for a size of 258
    // + 150 + 1 and a closing 0x1a.
    EXPECT_EQ(static_cast<unsigned char>(gps[4]), 3u);
    EXPECT_EQ(gps.size(), 258u + 50u * 3 + 1u) << "the header counts every record on the disk";
    EXPECT_EQ(gps.back(), '\x1a');
}

// A recording of a receiver near Madrid crossing the edge between IN80DK and IN80EK (at
// 3.6667 W) eastward, played by gps-sim at the pace of its line: west of the edge, a few fixes
// that jitter metres across it, then on across. watch tells the new square once.
TEST(WatchCommand, TellsANewSquareOncePerCrossing) {
    constexpr double kLat = 40.427;
    // In the Maidenhead grid, square IN80 spans 4 W to 2 W in steps of 1/12 degree. Subsquare E
    // therefore starts at -4 + 4/12 = -3.6667.
    constexpr double kEdgeLon = -4 + 4.0 / 12;
    constexpr double kMetresPerDegreeEast = 111320 * 0.76146;  // cos(40.427 deg)
    // Twelve seconds of positions, in metres east of the edge. The values 3, -2, 4, -3 cross back
    // and forth before the track moves on east.
    const double metresEast[] = {-60, -40, -20, 3, -2, 4, -3, 15, 30, 45, 60, 75};
    std::string recording;
    int second = 0;
    for (const double m : metresEast) {
        // Example: -60 m gives 60 / 84766.5 = 0.000708 degrees west of the edge, so lon =
        // -3.667375.
        const double lon = kEdgeLon + m / kMetresPerDegreeEast;
        char pos[64], time[16];
        // For that example the text is 4025.6200,N (0.427 degrees is 25.62 minutes), then
        // 00340.0425,W (0.667375 degrees is 40.0425 minutes).
        std::snprintf(pos, sizeof pos, "%02d%07.4f,N,%03d%07.4f,W", static_cast<int>(kLat), (kLat - 40) * 60,
                      static_cast<int>(-lon), (-lon - static_cast<int>(-lon)) * 60);
        // Each second gets its own time, 120000 to 120011, in a GGA and an RMC of one position.
        std::snprintf(time, sizeof time, "1200%02d", second++);
        recording += nmeaSentence("GPGGA," + std::string(time) + "," + pos + ",1,08,0.9,667.0,M,51.2,M,,") +
                     nmeaSentence("GPRMC," + std::string(time) + ",A," + pos + ",012.0,090.0,150526,,");
    }
    test::TempDir dir;
    test::writeFile(dir.file("crossing.nmea"), recording);
    const std::string link = dir.file("gps");
    test::Process sim(test::builtProgram("zentrav-cli"), {"gps-sim", "--link", link, dir.file("crossing.nmea")});
    ASSERT_TRUE(waitForPath(link));
    // Twelve seconds of 150 bytes at 4800 baud: some four seconds on the line.
    const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), {"watch", "COM4", "--ticks", "5"},
                                            {{"ZENTRAV_COM4", link}}, std::string(), 30000);
    sim.kill(SIGTERM);
    sim.wait(5000);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string told = "zentrav-cli watch: Nuevo cuadrado ";
    ASSERT_NE(r.err.find(told + "IN80EK\n"), std::string::npos) << r.err;
    // find equal to rfind means the announcement appears exactly once, even though the jitter
    // crossed the edge back and forth.
    EXPECT_EQ(r.err.find(told), r.err.rfind(told)) << "told once: " << r.err;
    EXPECT_NE(lines(r.out).back().find(R"("cLoc":"IN80EK")"), std::string::npos) << r.out;
}

TEST(WatchCommand, CtrlCEndsItWithTheTablesClosed) {
    test::TempDir dir;
    const std::string link = dir.file("gps");
    test::Process sim(test::builtProgram("zentrav-cli"), {"gps-sim", "--link", link});
    ASSERT_TRUE(waitForPath(link));
    test::Process watch(test::builtProgram("zentrav-cli"), {"watch", "COM4", "--log", "--dir", dir.path()},
                        {{"ZENTRAV_COM4", link}});
    // Until two records are on the disk.
    bool logged = false;
    // Polls every 50 ms for up to a minute, until the file holds the 258-byte header and two
    // 50-byte records.
    for (int i = 0; i < 1200 && !logged; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string gps = test::readFile(dir.file("gps.dbf"));
        logged = gps.size() >= 258u + 2 * 50;
    }
    ASSERT_TRUE(logged);
    watch.kill(SIGINT);
    const test::ProcessResult r = watch.wait(5000);
    sim.kill(SIGTERM);
    sim.wait(5000);
    ASSERT_TRUE(r.exited) << "ends on Ctrl-C";
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string gps = test::readFile(dir.file("gps.dbf"));
    // Header byte 4 is taken as the count, and the file size must agree with it after Ctrl-C. That
    // holds only if the table was closed properly on the way out.
    const unsigned records = static_cast<unsigned char>(gps[4]);
    ASSERT_EQ(gps.size(), 258u + 50u * records + 1u);
    EXPECT_EQ(gps.back(), '\x1a');
    EXPECT_EQ(lines(r.out).size(), records) << "a record for every tick printed";
    for (unsigned k = 0; k < records; ++k) {
        // Record layout, from the offsets checked here and in the logging test: the flag at 0, the
        // date at 1 to 8, the time at 9 to 16 (':' at 11), the latitude at 17, the longitude at
        // 27, the satellites at 37, the altitude at 39, and the speed at 44.
        const std::string record = gps.substr(258 + 50 * k, 50);
        EXPECT_EQ(record[0], ' ') << k << ": not deleted";
        EXPECT_EQ(record.substr(1, 2), "20") << k << ": today's date";
        EXPECT_EQ(record[11], ':') << k << ": the time";
        EXPECT_EQ(record.substr(17, 4), " 40.") << k << ": the latitude, near Madrid";
        EXPECT_EQ(record.substr(27, 4), " -3.") << k << ": the longitude";
        EXPECT_EQ(record.substr(37, 2), " 8") << k << ": eight satellites";
        EXPECT_EQ(record.substr(39, 5), "  667") << k << ": the altitude";
        EXPECT_EQ(record.substr(44, 6), " 22.20") << k << ": 12 knots";
    }
}

// A name server that never answers, for real: the machine's resolver pointed at a silent UDP
// socket of the test's own, through a resolv.conf bound over the system's in a private mount
// namespace. watch says what it waits for, and Ctrl-C ends it at once all the same.
TEST(WatchCommand, CtrlCWhileTheNameServerSaysNothing) {
    test::TempDir dir;
    const int silent = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(0x7f00004d);  // 127.0.0.77
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    // timeout:30 with attempts:1 makes the lookup wait far longer than the 1.5 s before Ctrl-C and
    // the 2 s allowed to exit.
    test::writeFile(dir.file("resolv.conf"), "nameserver 127.0.0.77\noptions timeout:30 attempts:1\n");
    // unshare -m gives the shell a private mount namespace. It binds the test's resolv.conf over
    // the system's ($0) and then execs zentrav-cli ($1), so SIGINT goes straight to watch rather
    // than to the shell.
    test::Process watch("/usr/bin/unshare",
                        {"-m", "/bin/sh", "-c",
                         "mount --bind \"$0\" /etc/resolv.conf && exec \"$1\" watch COM4", dir.file("resolv.conf"),
                         test::builtProgram("zentrav-cli")},
                        {{"ZENTRAV_COM4", "tcp://gps.example.org:10110"}});
    // After 1.5 seconds the process must still be waiting on the name, and "Buscando" on stderr
    // tells which name.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(watch.running()) << "still waiting for the name";
    watch.kill(SIGINT);
    const test::ProcessResult r = watch.wait(2000);
    close(silent);
    ASSERT_TRUE(r.exited) << "Ctrl-C ends it while the lookup waits";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Buscando gps.example.org"), std::string::npos) << r.err;
}

TEST(WatchCommand, APortThatDoesNotOpenSaysWhy) {
    // A device path that does not exist fails at open, with one exact message naming the path.
    // stdout stays empty.
    const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), {"watch", "COM4", "--ticks", "1"},
                                            {{"ZENTRAV_COM4", "/nonexistent/ttyACM0"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zentrav-cli watch: Fallo al abrir Com4:: No existe \"/nonexistent/ttyACM0\": el receptor no est\xc3\xa1 "
                     "conectado o tiene otro nombre (mejor el de /dev/serial/by-id)\n");
    // A connection refused is known only once it has been tried: the same end.
    const test::ProcessResult refused = test::run(test::builtProgram("zentrav-cli"), {"watch", "COM4"},
                                                  {{"ZENTRAV_COM4", "tcp://127.0.0.1:9"}});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("zentrav-cli watch: Fallo al abrir Com4:: Nadie atiende en 127.0.0.1:9\n"), std::string::npos)
        << refused.err;
}

}  // namespace
}  // namespace zentrav
