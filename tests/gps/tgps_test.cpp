// The receiver object: decoding of GGA and RMC, the reception tick stepped by hand over a real
// pseudo-terminal, the link states, and a disconnect or end while a read waits.
#include "gps/tgps.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>


#include "core/number.h"
#include "gps/nmea.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

using test::Pty;
using test::ScopedEnv;

const std::string kGga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// A piece with its checksum: a whole sentence without its "$".
std::string piece(const std::string& body) { return nmeaSentence(body).substr(1); }

std::string show(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "(none)"; }

// A receiver with hand-stepped timers and no port, for the decoders.
struct Bench {
    ManualTimers timers;
    PollPortWaiter waiter;
    RecordingMessages messages;
    RecordingCursors cursors;
    TGps gps{GpsPlatform{timers, waiter, messages, cursors}};
};

TEST(TGpsDecoding, FixSentences) {
    const struct {
        const char* what;
        std::string piece;
        const char *time, *lat, *ns, *lon, *ew, *fix, *sats, *alt;
        double nLat, nLong;
        const char* loc;
    } cases[] = {
        {"example", kGga, "12:35:19", "4807.038", "N", "01131.000", "E", "1", "08", "545.4", 48.1173, 11.516666666666667,
         "JN58SC"},
        {"south and west", piece("GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,"), "12:35:19",
         "4807.038", "S", "01131.000", "W", "1", "08", "545.4", -48.1173, -11.516666666666667, "IE41FV"},
        {"no fix, empty fields", piece("GPGGA,,,,,,0,00,,,M,,M,,"), "::", "", "", "", "", "0", "00", "", 0, 0, "JJ00AA"},
        {"fractions of seconds dropped", piece("GPGGA,235947.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         "23:59:47", "4807.038", "N", "01131.000", "E", "1", "08", "545.4", 48.1173, 11.516666666666667, "JN58SC"},
        {"seven characters of minutes", piece("GPGGA,1235,4807.03812,N,01131.00049,E,2,12,0.9,-12.5,M,,M,,"),
         "12:35:", "4807.03812", "N", "01131.00049", "E", "2", "12", "-12.5", 48 + 7.0381 / 60.0,
         11 + 31.0004 / 60.0, "JN58SC"},
        {"only upper-case S and W count", piece("GPGGA,123519,4807.038,s,01131.000,West,1,08,0.9,545.4,M,,M,,"),
         "12:35:19", "4807.038", "s", "01131.000", "West", "1", "08", "545.4", 48.1173, -11.516666666666667, "IN48FC"},
        {"lower-case w is east", piece("GPGGA,123519,4807.038,N,01131.000,w,1,08,0.9,545.4,M,,M,,"), "12:35:19",
         "4807.038", "N", "01131.000", "w", "1", "08", "545.4", 48.1173, 11.516666666666667, "JN58SC"},
        {"short fields", piece("GPGGA,12,,,,,,,,,"), "12::", "", "", "", "", "", "", "", 0, 0, "JJ00AA"},
    };
    for (const auto& c : cases) {
        Bench b;
        b.gps.receive("$" + c.piece);
        const TGps& g = b.gps;
        EXPECT_EQ(g.cNMEA, c.piece) << c.what;
        EXPECT_EQ(g.cTime, c.time) << c.what;
        EXPECT_EQ(g.cLat, c.lat) << c.what;
        EXPECT_EQ(g.cNS, c.ns) << c.what;
        EXPECT_EQ(g.cLong, c.lon) << c.what;
        EXPECT_EQ(g.cEW, c.ew) << c.what;
        EXPECT_EQ(g.cFix, c.fix) << c.what;
        EXPECT_EQ(g.cSats, c.sats) << c.what;
        EXPECT_EQ(g.cAlt, c.alt) << c.what;
        EXPECT_DOUBLE_EQ(g.nLat, c.nLat) << c.what;
        EXPECT_DOUBLE_EQ(g.nLong, c.nLong) << c.what;
        EXPECT_EQ(g.cLoc, c.loc) << c.what;
        EXPECT_TRUE(g.lGps) << c.what;
        EXPECT_EQ(g.CMsgErr, "OK") << c.what;
        EXPECT_FALSE(g.cDate) << c.what << ": RMC members untouched";
        EXPECT_FALSE(g.cSpeed) << c.what;
    }
    Bench b;
    b.gps.receive("$" + kGga);
    EXPECT_EQ(fixedFormat(b.gps.nLong, "999.999999"), " 11.516667");
}

TEST(TGpsDecoding, RecommendedMinimumSentences) {
    const struct {
        const char* what;
        std::string piece;
        const char *date, *speed;
    } cases[] = {
        {"example", kRmc, "23/03/94", "41.440"},
        {"whole knots", piece("GPRMC,123519,A,4807.038,N,01131.000,E,5,084.4,230394,003.1,W"), "23/03/94", "9.25"},
        {"zero with two decimals", piece("GPRMC,123519,A,4807.038,N,01131.000,E,0.00,084.4,230394,003.1,W"),
         "23/03/94", "0.0000"},
        {"empty speed", piece("GPRMC,123519,A,4807.038,N,01131.000,E,,084.4,230394,003.1,W"), "23/03/94", "0.00"},
        {"halves away from zero", piece("GPRMC,1,V,,,,,0.5,,311299,,"), "31/12/99", "0.925"},
        {"no date, void status", piece("GPRMC,,V,,,,,,,,,N"), "//", "0.00"},
        {"short date", piece("GPRMC,,A,,,,,1.0,,0101,"), "01/01/", "1.850"},
    };
    for (const auto& c : cases) {
        Bench b;
        b.gps.receive("$" + c.piece);
        EXPECT_EQ(b.gps.cDate, c.date) << c.what;
        EXPECT_EQ(b.gps.cSpeed, c.speed) << c.what;
        EXPECT_EQ(b.gps.cNMEA, c.piece) << c.what;
        EXPECT_TRUE(b.gps.lGps) << c.what;
        EXPECT_EQ(b.gps.CMsgErr, "OK") << c.what;
        EXPECT_FALSE(b.gps.cTime) << c.what << ": GGA members untouched";
        EXPECT_FALSE(b.gps.cLoc) << c.what;
        EXPECT_EQ(b.gps.nLat, 0) << c.what;
        EXPECT_EQ(b.gps.cFix, "") << c.what;
    }
}

TEST(TGpsDecoding, TheFirstFixSentenceSetsSixDecimals) {
    setDecimalsSetting(2);
    Bench b;
    b.gps.receive("$" + kRmc);
    EXPECT_EQ(decimalsSetting(), 2) << "RMC leaves the setting alone";
    EXPECT_EQ(STR(Number::whole(5) / Number::whole(2)), "         2.50");
    b.gps.receive("$" + kGga);
    EXPECT_EQ(decimalsSetting(), 6);
    EXPECT_EQ(STR(Number::whole(5) / Number::whole(2)), "         2.500000");
    setDecimalsSetting(2);
}

TEST(TGpsLifecycle, NewReceiver) {
    Bench b;
    const TGps& g = b.gps;
    EXPECT_FALSE(g.lGps);
    EXPECT_EQ(g.CMsgErr, "INIT");
    ASSERT_TRUE(g.oTimer);
    EXPECT_FALSE(g.oTimer->active());
    EXPECT_EQ(g.oTimer->interval(), 1500);
    EXPECT_EQ(g.oWnd, &b.timers);
    for (const auto& slot : g.aNMEA) EXPECT_FALSE(slot);
    for (const auto* member : {&g.cNMEA, &g.cTime, &g.cDate, &g.cLat, &g.cLong, &g.cNS, &g.cEW, &g.cLoc, &g.cSats,
                               &g.cAlt, &g.cSpeed})
        EXPECT_FALSE(*member);
    EXPECT_EQ(g.nLat, 0);
    EXPECT_EQ(g.nLong, 0);
    EXPECT_EQ(g.cFix, "");
    EXPECT_FALSE(g.nHdlCom);
    EXPECT_EQ(g.nRetry, 0);
    EXPECT_FALSE(g.Connect());
    EXPECT_FALSE(b.gps.Log());
    EXPECT_FALSE(g.lLog) << "asking changes nothing";
    EXPECT_TRUE(b.gps.Log(true));
    EXPECT_TRUE(b.gps.Log());
    EXPECT_FALSE(b.gps.Log(false));
}

TEST(TGpsLifecycle, AFailedOpen) {
    test::TempDir dir;
    ScopedEnv device("ZENTRAV_COM4", dir.file("absent"));
    Bench b;
    EXPECT_FALSE(b.gps.Conecta(4));
    ASSERT_EQ(b.messages.boxes.size(), 1u);
    EXPECT_EQ(b.messages.boxes[0].text, "Fallo al abrir Com4:");
    EXPECT_EQ(b.gps.CMsgErr, "FALLO AL ABRIR EL COM: 4");
    EXPECT_EQ(b.gps.nHdlCom, -1);
    EXPECT_FALSE(b.gps.lGps);
    EXPECT_FALSE(b.gps.Connect());
    EXPECT_FALSE(b.gps.oTimer->active()) << "no tick follows";
    EXPECT_EQ(b.timers.fireAll(), 0);

    ScopedEnv device12("ZENTRAV_COM12", dir.file("absent"));
    EXPECT_FALSE(b.gps.Conecta(12));
    EXPECT_EQ(b.gps.CMsgErr, "FALLO AL ABRIR EL COM:12");
    EXPECT_EQ(b.messages.boxes.back().text, "Fallo al abrir Com12:");

    b.gps.End();
    EXPECT_TRUE(b.timers.timers().empty()) << "the timer is disposed of";
    EXPECT_EQ(b.gps.CMsgErr, "FALLO AL ABRIR EL COM:12") << "End leaves the state";
}

// A receiver connected to a pseudo-terminal on Com4:, its tick stepped by hand: the test fires the
// timer, which starts the read, and ends the read's wait once the bytes are in the port.
class Connected : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(b.gps.Conecta(4));
        ASSERT_EQ(b.timers.timers().size(), 1u);
    }
    ManualTimers::ManualTimer& timer() { return *b.timers.timers().front(); }
    // One tick whose read brings `bytes` (nothing for the empty text).
    void tick(const std::string& bytes) {
        if (!bytes.empty()) pty.send(bytes);
        ASSERT_TRUE(timer().fire()) << "the timer runs between ticks";
        EXPECT_FALSE(timer().active()) << "stopped while the read waits";
        ASSERT_TRUE(b.waiter.pending());
        ASSERT_TRUE(b.waiter.expire());
        EXPECT_TRUE(timer().active()) << "restarted at the end of the tick";
    }
    Pty pty;
    ScopedEnv device{"ZENTRAV_COM4", pty.path()};
    Bench b;
};

TEST_F(Connected, OpenAndWaitingForData) {
    EXPECT_TRUE(b.gps.lGps);
    EXPECT_EQ(b.gps.CMsgErr, "PUERTO ABIERTO");
    EXPECT_TRUE(b.gps.Connect());
    EXPECT_TRUE(timer().active());
    EXPECT_EQ(timer().starts(), 1);
    EXPECT_TRUE(b.messages.boxes.empty());
    EXPECT_FALSE(b.gps.cNMEA);
}

TEST(TGpsTick, WhichPieceOfAReadIsDecoded) {
    const std::string gga1 = piece("GPGGA,000001,4807.038,N,01131.000,E,1,08,0.9,1.0,M,,M,,");
    const std::string gga2 = piece("GPGGA,000002,4807.038,N,01131.000,E,1,08,0.9,2.0,M,,M,,");
    const std::string gga3 = piece("GPGGA,000003,4807.038,N,01131.000,E,1,08,0.9,3.0,M,,M,,");
    const std::string gga4 = piece("GPGGA,000004,4807.038,N,01131.000,E,1,08,0.9,4.0,M,,M,,");
    const std::string badRmc = kRmc.substr(0, kRmc.find('*')) + "*6B\r\n";
    const std::string gsv = piece("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
    const struct {
        const char* what;
        std::string read;
        std::optional<std::string> decoded;  // cNMEA afterwards
        std::array<std::optional<std::string>, 3> pieces;
    } cases[] = {
        {"the example passes", "$" + kGga, kGga, {kGga, "", ""}},
        {"a wrong checksum decodes nothing", "$" + kGga.substr(0, kGga.find('*')) + "*46\r\n", std::nullopt,
         {kGga.substr(0, kGga.find('*')) + "*46\r\n", "", ""}},
        {"GGA then RMC decodes RMC", "$" + kGga + "$" + kRmc, kRmc, {kGga, kRmc, ""}},
        {"a valid GGA then a bad RMC decodes nothing", "$" + kGga + "$" + badRmc, std::nullopt, {kGga, badRmc, ""}},
        {"four GGA decode the third", "$" + gga1 + "$" + gga2 + "$" + gga3 + "$" + gga4, gga3, {gga1, gga2, gga3}},
        {"a read starting mid-sentence", ",M,46.9,M,,*47\r\n$" + kGga, kGga, {",M,46.9,M,,*47\r\n", kGga, ""}},
        {"a fragment that happens to begin like a sentence", "GPRMC,1*00\r\n$" + gsv, std::nullopt,
         {"GPRMC,1*00\r\n", gsv, ""}},
        {"a sentence cut off by the end of the read", "$" + kGga + "$GPGGA,123520,4807.0", std::nullopt,
         {kGga, "GPGGA,123520,4807.0", ""}},
        {"other sentences only", "$" + gsv + "$" + gsv, std::nullopt, {gsv, gsv, ""}},
        {"a NUL ends the read's text", "$" + gga1 + std::string(1, '\0') + "$" + gga2, gga1, {gga1 + "", "", ""}},
    };
    for (const auto& c : cases) {
        Pty pty;
        ScopedEnv device("ZENTRAV_COM5", pty.path());
        Bench fresh;
        ASSERT_TRUE(fresh.gps.Conecta(5)) << c.what;
        pty.send(c.read);
        ASSERT_TRUE(fresh.timers.timers().front()->fire());
        ASSERT_TRUE(fresh.waiter.expire());
        EXPECT_EQ(fresh.gps.cNMEA, c.decoded) << c.what << ": " << show(fresh.gps.cNMEA);
        EXPECT_EQ(fresh.gps.aNMEA, c.pieces) << c.what;
        EXPECT_EQ(fresh.gps.CMsgErr, c.decoded ? "OK" : "PUERTO ABIERTO") << c.what;
        EXPECT_EQ(fresh.gps.nRetry, 0) << c.what;
        fresh.gps.End();
    }
}

TEST_F(Connected, AFailedCheckKeepsTheLastDecodedSentence) {
    tick("$" + kGga);
    ASSERT_EQ(b.gps.cNMEA, kGga);
    const std::string body = "GPGGA,999999,0000.000,S,00000.000,W,0,00,,,M,,M,,";
    const std::string wrong = body + "*00\r\n";
    ASSERT_NE(piece(body), wrong);
    tick("$" + wrong);
    EXPECT_EQ(b.gps.cNMEA, kGga);
    EXPECT_EQ(b.gps.cTime, "12:35:19");
    EXPECT_EQ(b.gps.aNMEA[0], wrong);
    tick("$" + kRmc);
    EXPECT_EQ(b.gps.cNMEA, kRmc);
    EXPECT_EQ(b.gps.cTime, "12:35:19") << "each sentence keeps the other's members";
    EXPECT_EQ(b.gps.cDate, "23/03/94");
    EXPECT_EQ(b.gps.cLoc, "JN58SC");
}

TEST_F(Connected, EmptyReadsLoseTheLinkOnlyAfterTen) {
    for (int k = 1; k <= 10; ++k) {
        tick("");
        EXPECT_EQ(b.gps.nRetry, k);
        EXPECT_TRUE(b.gps.lGps) << k << " empty reads";
        EXPECT_EQ(b.gps.CMsgErr, "PUERTO ABIERTO") << k;
    }
    tick("");
    EXPECT_EQ(b.gps.nRetry, 11);
    EXPECT_FALSE(b.gps.lGps);
    EXPECT_EQ(b.gps.CMsgErr, "PERDIDA CONEXION");
    tick("");
    EXPECT_EQ(b.gps.nRetry, 12);
    EXPECT_EQ(b.gps.CMsgErr, "PERDIDA CONEXION");

    // Bytes that decode nothing reset the count but leave the link lost.
    tick("$GPGSV,1*00\r\n");
    EXPECT_EQ(b.gps.nRetry, 0);
    EXPECT_FALSE(b.gps.lGps);
    EXPECT_EQ(b.gps.CMsgErr, "PERDIDA CONEXION");
    // The link recovers by itself with the next decoded sentence.
    tick("$" + kGga);
    EXPECT_TRUE(b.gps.lGps);
    EXPECT_EQ(b.gps.CMsgErr, "OK");
    // An empty read between two good ones counts once and changes nothing else.
    tick("");
    EXPECT_EQ(b.gps.nRetry, 1);
    EXPECT_TRUE(b.gps.lGps);
    EXPECT_EQ(b.gps.CMsgErr, "OK");
    EXPECT_EQ(b.gps.aNMEA[0], kGga) << "an empty read keeps the pieces";
    tick("$" + kRmc);
    EXPECT_EQ(b.gps.nRetry, 0);
    EXPECT_TRUE(b.gps.Connect()) << "the port stays open throughout";
}

TEST_F(Connected, ARealTimeOutEndsAnEmptyRead) {
    ASSERT_TRUE(timer().fire());
    EXPECT_FALSE(b.waiter.dispatch(0));
    EXPECT_TRUE(b.waiter.dispatch(5000)) << "the read ends at its 1000 ms time-out";
    EXPECT_EQ(b.gps.nRetry, 1);
    EXPECT_TRUE(timer().active());
}

// The port is closed exactly once: after the close its descriptor number is taken by another file,
// which must survive everything the receiver does afterwards.
void expectStillOpen(int fd, const char* what) { EXPECT_NE(fcntl(fd, F_GETFD), -1) << what; }

TEST_F(Connected, DisconnectingWhileAReadWaits) {
    tick("$" + kRmc);
    const int port = *b.gps.nHdlCom;
    ASSERT_TRUE(timer().fire());
    ASSERT_TRUE(b.waiter.pending());
    pty.send("$" + kGga);

    b.gps.Desconecta();
    EXPECT_FALSE(b.waiter.pending());
    EXPECT_FALSE(b.waiter.dispatch(100));
    EXPECT_FALSE(b.gps.cTime) << "nothing decoded after the disconnect";
    EXPECT_EQ(b.gps.cNMEA, kRmc);
    EXPECT_FALSE(timer().active());
    EXPECT_FALSE(b.gps.lGps);
    EXPECT_EQ(b.gps.CMsgErr, "DESCONECTADO DEL GPS");
    EXPECT_TRUE(b.gps.Connect()) << "the handle is kept";
    EXPECT_EQ(b.cursors.shown, (std::vector<SystemCursor>{SystemCursor::Wait, SystemCursor::SizeWE}));

    EXPECT_EQ(fcntl(port, F_GETFD), -1) << "the port is closed";
    const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(other, port) << "the lowest free number comes back";
    b.gps.Desconecta();
    b.gps.End();
    expectStillOpen(other, "End after Desconecta closes nothing more");
    EXPECT_TRUE(b.timers.timers().empty());
    close(other);

    const int probe = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << "the device is free";
    close(probe);
}

TEST_F(Connected, EndingWhileAReadWaits) {
    const int port = *b.gps.nHdlCom;
    ASSERT_TRUE(timer().fire());
    pty.send("$" + kGga);
    b.gps.End();
    EXPECT_FALSE(b.waiter.pending());
    EXPECT_FALSE(b.waiter.expire());
    EXPECT_FALSE(b.gps.cNMEA);
    EXPECT_TRUE(b.timers.timers().empty());
    EXPECT_EQ(b.gps.CMsgErr, "PUERTO ABIERTO") << "End leaves the state";
    EXPECT_EQ(fcntl(port, F_GETFD), -1);
    const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(other, port);
    b.gps.End();
    b.gps.LeeNMEA();
    EXPECT_TRUE(b.waiter.expire()) << "a stray tick after the end reads no descriptor";
    expectStillOpen(other, "nothing touches the old number");
    close(other);
}

TEST_F(Connected, ConnectingAgainReplacesThePort) {
    Pty other;
    ScopedEnv device6("ZENTRAV_COM6", other.path());
    ASSERT_TRUE(b.gps.Conecta(6));
    const int probe = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << "the first port was closed, not leaked";
    close(probe);
    other.send("$" + kGga);
    ASSERT_TRUE(timer().fire());
    ASSERT_TRUE(b.waiter.expire());
    EXPECT_EQ(b.gps.cNMEA, kGga);
}

}  // namespace
}  // namespace zentrav
