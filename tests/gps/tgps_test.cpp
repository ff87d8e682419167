// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver object: decoding of GGA and RMC from any talker, the reception tick stepped by hand
// over a real pseudo-terminal (every sentence of a read, sentences cut across reads, bytes decoded
// as they arrive), the link states, the speed hunt, a receiver unplugged and plugged back in, and
// a disconnect or end while a read waits.
#include "gps/tgps.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "core/number.h"
#include "gps/nmea.h"
#include "support/pty.h"
#include "serial/comport.h"
#include "support/receiver.h"
#include "support/tempdir.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

using test::Pty;
using test::ScopedEnv;

// Checks the receiver object TGps through a Bench, whose timers are fired by hand; the port tests
// open a pseudo-terminal whose path reaches Conecta through a ZENTRAV_COMn variable, with an
// optional "@speed" suffix. The decoding tests hand whole sentences straight to receive and
// compare the text and number members. The tick tests write bytes on the terminal, then fire the
// reception timer and the read's timer in turn, so one tick runs to its end inside the test. Other
// tests let the waiter handle bytes between ticks, or check link states, speed hunting,
// reconnection, the gps.dbf log and that each close of the port happens once.
const std::string kGga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// A piece with its checksum: a whole sentence without its "$".
std::string piece(const std::string& body) { return nmeaSentence(body).substr(1); }

// Renders an optional for failure messages: a value in quotes, an empty optional as (none), so an
// empty string and no value print differently.
std::string show(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "(none)"; }

// A receiver with hand-stepped timers and no port, for the decoders.
using Bench = test::HandReceiver;

// Each row feeds one GGA to a fresh Bench; the position texts are kept as sent and turned into
// degrees: 4807.038 is 48 + 7.038/60 = 48.1173, and 01131.000 is 11 + 31/60 = 11.516666...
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
        {"fractions of seconds dropped", piece("GPGGA,235947.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         "23:59:47", "4807.038", "N", "01131.000", "E", "1", "08", "545.4", 48.1173, 11.516666666666667, "JN58SC"},
        {"seven characters of minutes", piece("GPGGA,1235,4807.03812,N,01131.00049,E,2,12,0.9,-12.5,M,,M,,"),
         "12:35:", "4807.03812", "N", "01131.00049", "E", "2", "12", "-12.5", 48 + 7.0381 / 60.0,
         11 + 31.0004 / 60.0, "JN58SC"},
        {"only upper-case S and W count", piece("GPGGA,123519,4807.038,s,01131.000,West,1,08,0.9,545.4,M,,M,,"),
         "12:35:19", "4807.038", "s", "01131.000", "West", "1", "08", "545.4", 48.1173, -11.516666666666667, "IN48FC"},
        {"lower-case w is east", piece("GPGGA,123519,4807.038,N,01131.000,w,1,08,0.9,545.4,M,,M,,"), "12:35:19",
         "4807.038", "N", "01131.000", "w", "1", "08", "545.4", 48.1173, 11.516666666666667, "JN58SC"},
        {"the antimeridian has the locator of -180", piece("GPGGA,123519,0000.000,N,18000.000,E,1,08,0.9,1.0,M,,M,,"),
         "12:35:19", "0000.000", "N", "18000.000", "E", "1", "08", "1.0", 0, 180, "AJ00AA"},
    };
    for (const auto& c : cases) {
        Bench b;
        // receive takes the sentence with its leading $, while cNMEA keeps it without, as the
        // rows' pieces are.
        b.gps.receive("$" + c.piece);
        const TGps& g = b.gps;
        EXPECT_EQ(g.cNMEA, c.piece) << c.what;
        // The time is the first six characters cut into pairs joined by colons: 123519 gives
        // 12:35:19, the fraction of 235947.000 is dropped, and the short 1235 gives 12:35: with an
        // empty last pair.
        EXPECT_EQ(g.cTime, c.time) << c.what;
        EXPECT_EQ(g.cLat, c.lat) << c.what;
        EXPECT_EQ(g.cNS, c.ns) << c.what;
        EXPECT_EQ(g.cLong, c.lon) << c.what;
        EXPECT_EQ(g.cEW, c.ew) << c.what;
        EXPECT_EQ(g.cFix, c.fix) << c.what;
        EXPECT_EQ(g.cSats, c.sats) << c.what;
        EXPECT_EQ(g.cAlt, c.alt) << c.what;
        // Only an upper-case S or W as first character makes the sign negative, so West counts
        // while s and w stay positive; the seven-character row takes 07.0381 of 07.03812 minutes.
        EXPECT_DOUBLE_EQ(g.nLat, c.nLat) << c.what;
        EXPECT_DOUBLE_EQ(g.nLong, c.nLong) << c.what;
        // Longitude 180 gives the same locator as -180, AJ00AA, as the last row shows.
        EXPECT_EQ(g.cLoc, c.loc) << c.what;
        EXPECT_TRUE(g.lGps) << c.what;
        EXPECT_EQ(g.CMsgErr, "OK") << c.what;
        EXPECT_FALSE(g.cDate) << c.what << ": RMC members untouched";
        EXPECT_FALSE(g.cSpeed) << c.what;
    }
    Bench b;
    b.gps.receive("$" + kGga);
    // The picture 999.999999 shows nLong in ten characters rounded to six decimals: 11.516666...
    // becomes 11.516667 after one leading space.
    EXPECT_EQ(fixedFormat(b.gps.nLong, "999.999999"), " 11.516667");
}

// A name is judged by its first five characters: two upper-case letters of any talker, then GGA or
// RMC; lower case, a digit or a name shorter than five is refused, and anything after the fifth
// character is ignored.
TEST(TGpsDecoding, AnyTalker) {
    const struct {
        std::string name;
        bool decoded;
    } cases[] = {
        {"GPGGA", true},  {"GNGGA", true},  {"GLGGA", true},  {"GAGGA", true}, {"GBGGA", true},
        {"BDGGA", true},  {"GNRMC", true},  {"BDRMC", true},  {"GPGGAX", true},  // the first five characters decide
        {"gpGGA", false}, {"G1GGA", false}, {"GPGSA", false}, {"GGA", false},    {"PGGA", false},
    };
    for (const auto& c : cases) {
        // The fields are chosen by the sentence type so each name gets a body its decoder can
        // read.
        const bool rmc = c.name.find("RMC") != std::string::npos;
        const std::string fields = rmc ? ",123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"
                                       : ",123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
        Bench b;
        b.gps.receive(nmeaSentence(c.name + fields));
        EXPECT_EQ(b.gps.cNMEA.has_value(), c.decoded) << c.name;
        // A decoded RMC sets the date and a decoded GGA the time; a refused name leaves that
        // member empty.
        EXPECT_EQ(rmc ? b.gps.cDate : b.gps.cTime,
                  c.decoded ? std::optional<std::string>(rmc ? "23/03/94" : "12:35:19") : std::nullopt)
            << c.name;
        EXPECT_EQ(b.gps.lGps, c.decoded) << c.name;
    }
}

// No fix is not a position: a GGA without one, or an RMC that says "V", leaves the last position
// where it was, and only qualities 1 to 6 hold a fix.
TEST(TGpsDecoding, NoFixIsNotAPosition) {
    // held is what fixHeld says after the row's sentence; positionKept says whether kGga's
    // position survives it, otherwise the row's 4807.100 and 12.0 replace it.
    const struct {
        const char* what;
        std::string sentence;
        const char* fix;
        const char* sats;
        bool held;
        bool positionKept;
    } cases[] = {
        {"quality 0 with empty fields", piece("GPGGA,123520,,,,,0,03,,,M,,M,,"), "0", "03", false, true},
        {"quality 0 with a stale position", piece("GPGGA,123520,0000.000,N,00000.000,E,0,00,,,M,,M,,"), "0", "00", false,
         true},
        {"a fix without its position", piece("GPGGA,123520,,,,,1,05,,,M,,M,,"), "1", "05", false, true},
        {"a truncated GGA", piece("GPGGA,12,,,,,,,,,"), "", "", false, true},
        {"a latitude beyond the pole", piece("GPGGA,123520,9500.000,N,01131.000,E,1,08,0.9,545.4,M,,M,,"), "1", "08",
         false, true},
        {"dead reckoning is an estimated fix", piece("GPGGA,123520,4807.100,N,01131.000,E,6,00,,12.0,M,,M,,"), "6", "00",
         true, false},
        {"manual input is no fix", piece("GPGGA,123520,4807.100,N,01131.000,E,7,00,,12.0,M,,M,,"), "7", "00", false,
         false},
        {"simulation is no fix", piece("GPGGA,123520,4807.100,N,01131.000,E,8,00,,12.0,M,,M,,"), "8", "00", false,
         false},
        {"differential", piece("GPGGA,123520,4807.100,N,01131.000,E,2,11,0.7,12.0,M,,M,,"), "2", "11", true, false},
        {"RTK float", piece("GPGGA,123520,4807.100,N,01131.000,E,5,11,0.7,12.0,M,,M,,"), "5", "11", true, false},
        {"a quality beyond those NMEA names", piece("GPGGA,123520,4807.100,N,01131.000,E,22222222222222222222222,11,0.7,12.0,M,,M,,"),
         "22222222222222222222222", "11", true, false},
    };
    for (const auto& c : cases) {
        Bench b;
        // kGga and kRmc first give a held fix and a known position, so each row shows only what
        // its own sentence changes.
        b.gps.receive("$" + kGga + "$" + kRmc);
        ASSERT_TRUE(b.gps.fixHeld()) << c.what;
        b.gps.receive("$" + c.sentence);
        const TGps& g = b.gps;
        EXPECT_EQ(g.cFix, c.fix) << c.what;
        EXPECT_EQ(g.cSats, c.sats) << c.what;
        EXPECT_EQ(g.fixHeld(), c.held) << c.what;
        // The time is taken from every GGA, with or without a fix; the truncated 12 becomes 12::
        // by the same cut into pairs.
        EXPECT_EQ(g.cTime, c.sentence.starts_with("GPGGA,12,") ? "12::" : "12:35:20") << c.what << ": the time is taken";
        if (c.positionKept) {
            EXPECT_EQ(g.cLat, "4807.038") << c.what;
            EXPECT_EQ(g.cNS, "N") << c.what;
            EXPECT_EQ(g.cLong, "01131.000") << c.what;
            EXPECT_EQ(g.cEW, "E") << c.what;
            EXPECT_EQ(g.cAlt, "545.4") << c.what;
            EXPECT_DOUBLE_EQ(g.nLat, 48.1173) << c.what;
            EXPECT_EQ(g.cLoc, "JN58SC") << c.what;
        } else {
            EXPECT_EQ(g.cLat, "4807.100") << c.what;
            EXPECT_EQ(g.cAlt, "12.0") << c.what;
            // 4807.100 is 48 + 7.1/60 = 48.118333...
            EXPECT_NEAR(g.nLat, 48.118333, 1e-6) << c.what;
        }
    }

    // An RMC without a valid fix: the date is taken, the speed is not, and no fix is held.
    Bench b;
    b.gps.receive("$" + kGga + "$" + kRmc);
    // A V in the status field drops the held fix, while cSpeed still shows the 41.440 that kRmc
    // set.
    b.gps.receive(nmeaSentence("GPRMC,123521,V,,,,,,,240394,,,N"));
    EXPECT_EQ(b.gps.cDate, "24/03/94");
    EXPECT_EQ(b.gps.cSpeed, "41.440");
    EXPECT_FALSE(b.gps.fixHeld());
    b.gps.receive("$" + kRmc);
    EXPECT_TRUE(b.gps.fixHeld()) << "a valid RMC holds the fix again";

    // A receiver that never had a fix has no position at all.
    Bench cold;
    // With no earlier fix, a quality 0 GGA leaves every position member empty and the quality
    // None.
    cold.gps.receive(nmeaSentence("GPGGA,000012.000,,,,,0,00,,,M,,M,,"));
    EXPECT_FALSE(cold.gps.cLat);
    EXPECT_FALSE(cold.gps.cLoc);
    EXPECT_FALSE(cold.gps.hasPosition);
    EXPECT_EQ(cold.gps.quality, FixQuality::None);
}

// The expected speeds fit the knot text times 1.85, with as many decimals as the text has plus
// two: 022.4 gives 41.440, 5 gives 9.25, 0.00 gives 0.0000 and an empty field 0.00.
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
        {"halves away from zero", piece("GPRMC,1,A,,,,,0.5,,311299,,"), "31/12/99", "0.925"},
        {"no date", piece("GPRMC,,A,,,,,,,,,N"), "//", "0.00"},
        {"short date", piece("GPRMC,,A,,,,,1.0,,0101,"), "01/01/", "1.850"},
    };
    for (const auto& c : cases) {
        Bench b;
        b.gps.receive("$" + c.piece);
        // The date is the ddmmyy field cut into pairs with slashes: 230394 is 23/03/94, an empty
        // field //, and 0101 gives 01/01/.
        EXPECT_EQ(b.gps.cDate, c.date) << c.what;
        EXPECT_EQ(b.gps.cSpeed, c.speed) << c.what;
        EXPECT_EQ(b.gps.cNMEA, c.piece) << c.what;
        EXPECT_TRUE(b.gps.lGps) << c.what;
        EXPECT_EQ(b.gps.CMsgErr, "OK") << c.what;
        EXPECT_FALSE(b.gps.cTime) << c.what << ": GGA members untouched";
        EXPECT_FALSE(b.gps.cLoc) << c.what;
        // The position fields of an RMC are not decoded: nLat stays 0 and no locator is made.
        EXPECT_EQ(b.gps.nLat, 0) << c.what;
        EXPECT_EQ(b.gps.cFix, "") << c.what;
    }
}

// The decimals setting is shared by all Number output, so the test puts it back to 2 at the end
// for the tests after it.
TEST(TGpsDecoding, TheFirstFixSentenceSetsSixDecimals) {
    setDecimalsSetting(2);
    Bench b;
    b.gps.receive("$" + kRmc);
    EXPECT_EQ(decimalsSetting(), 2) << "RMC leaves the setting alone";
    // STR pads the value to a fixed width and writes as many decimals as the setting holds.
    EXPECT_EQ(STR(Number::whole(5) / Number::whole(2)), "         2.50");
    b.gps.receive("$" + kGga);
    EXPECT_EQ(decimalsSetting(), 6);
    EXPECT_EQ(STR(Number::whole(5) / Number::whole(2)), "         2.500000");
    setDecimalsSetting(2);
}

// A receiver before Conecta: its timer exists but is stopped, every sentence member is empty and
// no handle is held.
TEST(TGpsLifecycle, NewReceiver) {
    Bench b;
    const TGps& g = b.gps;
    EXPECT_FALSE(g.lGps);
    EXPECT_EQ(g.CMsgErr, "INIT");
    ASSERT_TRUE(g.oTimer);
    EXPECT_FALSE(g.oTimer->active());
    // The reception timer runs every 1500 ms once started.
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
    // Connect reports whether a port handle is held, so it is false before any Conecta.
    EXPECT_FALSE(g.Connect());
    // Log with no argument only asks; Log(true) and Log(false) set the flag and return its new
    // value.
    EXPECT_FALSE(b.gps.Log());
    EXPECT_FALSE(g.lLog) << "asking changes nothing";
    EXPECT_TRUE(b.gps.Log(true));
    EXPECT_TRUE(b.gps.Log());
    EXPECT_FALSE(b.gps.Log(false));
}

TEST(TGpsLifecycle, AFailedOpen) {
    test::TempDir dir;
    // The variable points at a name in an empty temporary directory, so the open must fail.
    ScopedEnv device("ZENTRAV_COM4", dir.file("absent"));
    Bench b;
    EXPECT_FALSE(b.gps.Conecta(4));
    ASSERT_EQ(b.messages.boxes.size(), 1u);
    EXPECT_EQ(b.messages.boxes[0].text, "Fallo al abrir Com4:\nNo existe \"" + dir.file("absent") +
                                            "\": el receptor no est\xe1 conectado o tiene otro nombre (mejor el de "
                                            "/dev/serial/by-id)");
    // The port number is right-aligned in two characters: " 4" here, "12" below.
    EXPECT_EQ(b.gps.CMsgErr, "FALLO AL ABRIR EL COM: 4");
    // A failed open sets the handle to -1, while a new receiver has none at all.
    EXPECT_EQ(b.gps.nHdlCom, -1);
    EXPECT_FALSE(b.gps.lGps);
    EXPECT_FALSE(b.gps.Connect());
    EXPECT_FALSE(b.gps.oTimer->active()) << "no tick follows";
    // fireAll counts the timers it fired; none run after a failed open.
    EXPECT_EQ(b.timers.fireAll(), 0);

    ScopedEnv device12("ZENTRAV_COM12", dir.file("absent"));
    EXPECT_FALSE(b.gps.Conecta(12));
    EXPECT_EQ(b.gps.CMsgErr, "FALLO AL ABRIR EL COM:12");
    EXPECT_EQ(b.messages.boxes.back().text.substr(0, 22), "Fallo al abrir Com12:\n");
    EXPECT_EQ(b.gps.status().link, GpsLink::OpenFailed);

    b.gps.End();
    // End removes the timer from the hand-stepped set, so nothing can fire afterwards.
    EXPECT_TRUE(b.timers.timers().empty()) << "the timer is disposed of";
    EXPECT_EQ(b.gps.CMsgErr, "FALLO AL ABRIR EL COM:12") << "End leaves the state";
}

// The tick stepped by hand: the test fires the reception timer, which starts the tick's read, then
// the read's own timer (its 1000 ms are up), which ends it.
void stepTick(Bench& b) {
    // The test takes index 0 as the reception timer and index 1 as the timer that ends a tick's
    // read.
    ManualTimers::ManualTimer& timer = *b.timers.timers().at(0);
    ManualTimers::ManualTimer& read = *b.timers.timers().at(1);
    // fire reports whether the timer was running, so a false here means no tick was due.
    ASSERT_TRUE(timer.fire()) << "the timer runs between ticks";
    if (read.active()) {  // not running when the source is away: that read ended at once
        EXPECT_FALSE(timer.active()) << "stopped while the read lasts";
        // Ending the read decodes what it brought and restarts the reception timer.
        read.fire();
    }
    EXPECT_FALSE(read.active());
    EXPECT_TRUE(timer.active()) << "restarted at the end of the tick";
}

// A receiver connected to a pseudo-terminal on Com4:.
class Connected : public ::testing::Test {
protected:
    // Conecta(4) reads ZENTRAV_COM4, which the device member has set to the terminal's path; the
    // reception timer and the read's timer exist once the open succeeds.
    void SetUp() override {
        ASSERT_TRUE(b.gps.Conecta(4));
        ASSERT_EQ(b.timers.timers().size(), 2u);
    }
    ManualTimers::ManualTimer& timer() { return *b.timers.timers().front(); }
    // One tick whose read brings `bytes` (nothing for the empty text).
    void tick(const std::string& bytes) {
        // An empty text sends nothing, so the tick's read brings no bytes.
        if (!bytes.empty()) pty.send(bytes);
        stepTick(b);
    }
    // Member order matters: the terminal is built before the variable that takes its path and the
    // Bench after both, and teardown runs in reverse, closing the receiver before the terminal.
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
    EXPECT_EQ(b.gps.status().link, GpsLink::Waiting);
    // A name without "@speed" opens at 4800.
    EXPECT_EQ(b.gps.status().baud, 4800);
    EXPECT_EQ(b.gps.status().source, pty.path());
}

// Each row is one read sent in one piece on a fresh port; aNMEA keeps the first three pieces the
// read splits into at each $, and cNMEA the newest one decoded.
TEST(TGpsTick, EveryPieceOfAReadIsDecoded) {
    const std::string gga1 = piece("GPGGA,000001,4807.038,N,01131.000,E,1,08,0.9,1.0,M,,M,,");
    const std::string gga2 = piece("GPGGA,000002,4807.038,N,01131.000,E,1,08,0.9,2.0,M,,M,,");
    const std::string gga3 = piece("GPGGA,000003,4807.038,N,01131.000,E,1,08,0.9,3.0,M,,M,,");
    const std::string gga4 = piece("GPGGA,000004,4807.038,N,01131.000,E,1,08,0.9,4.0,M,,M,,");
    // Only the last checksum digit is changed, 6A to 6B and 47 to 46, so the text stays well
    // formed but fails its check.
    const std::string badRmc = kRmc.substr(0, kRmc.find('*')) + "*6B\r\n";
    const std::string badGga = kGga.substr(0, kGga.find('*')) + "*46\r\n";
    const std::string gsv = piece("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
    const std::string gsa = piece("GNGSA,A,3,03,04,06,13,17,19,22,24,,,,,1.6,0.9,1.3");
    const std::string vtg = piece("GPVTG,084.4,T,,M,022.4,N,041.5,K,A");
    const std::string gnGga = piece("GNGGA,101010,4807.038,S,01131.000,W,1,12,0.9,545.4,M,46.9,M,,");
    const std::string gnRmc = piece("GNRMC,101010,A,4807.038,S,01131.000,W,001.0,084.4,010126,003.1,W,A");
    const struct {
        const char* what;
        std::string read;
        std::optional<std::string> decoded;  // cNMEA afterwards: the newest piece decoded
        const char *time, *date;             // what the GGA and RMC members hold afterwards
        std::array<std::optional<std::string>, 3> pieces;
    } cases[] = {
        {"the example passes", "$" + kGga, kGga, "12:35:19", nullptr, {kGga, "", ""}},
        {"a wrong checksum decodes nothing", "$" + badGga, std::nullopt, nullptr, nullptr, {badGga, "", ""}},
        {"GGA then RMC decodes both", "$" + kGga + "$" + kRmc, kRmc, "12:35:19", "23/03/94", {kGga, kRmc, ""}},
        {"a bad RMC hides no valid GGA before it", "$" + kGga + "$" + badRmc, kGga, "12:35:19", nullptr,
         {kGga, badRmc, ""}},
        {"four GGA decode all, oldest first", "$" + gga1 + "$" + gga2 + "$" + gga3 + "$" + gga4, gga4, "00:00:04",
         nullptr, {gga1, gga2, gga3}},
        {"GSV, GSA and VTG before GGA and RMC", "$" + gsv + "$" + gsa + "$" + vtg + "$" + kGga + "$" + kRmc, kRmc,
         "12:35:19", "23/03/94", {gsv, gsa, vtg}},
        {"a multi-constellation receiver", "$" + gnGga + "$" + gnRmc, gnRmc, "10:10:10", "01/01/26", {gnGga, gnRmc, ""}},
        {"a read starting mid-sentence", ",M,46.9,M,,*47\r\n$" + kGga, kGga, "12:35:19", nullptr,
         {",M,46.9,M,,*47\r\n", kGga, ""}},
        {"a fragment that happens to begin like a sentence", "GPRMC,1*00\r\n$" + gsv, std::nullopt, nullptr, nullptr,
         {"GPRMC,1*00\r\n", gsv, ""}},
        {"a sentence cut off by the end of the read waits", "$" + kGga + "$GPRMC,123520,A,4807.0", kGga, "12:35:19",
         nullptr, {kGga, "GPRMC,123520,A,4807.0", ""}},
        {"other sentences only", "$" + gsv + "$" + gsv, std::nullopt, nullptr, nullptr, {gsv, gsv, ""}},
        {"a NUL ends the text of its own piece only", "$" + gga1 + std::string(1, '\0') + "$" + gga2, gga2, "00:00:02",
         nullptr, {gga1, "", ""}},
        {"a NUL inside a sentence fails it", "$" + kGga.substr(0, 20) + std::string(1, '\0') + kGga.substr(20),
         std::nullopt, nullptr, nullptr, {kGga.substr(0, 20), "", ""}},
    };
    // A fresh terminal and receiver per row keep a cut tail of one row out of the next.
    for (const auto& c : cases) {
        Pty pty;
        // The "@4800" suffix fixes the speed, so rows of unreadable bytes cannot start a speed
        // hunt.
        ScopedEnv device("ZENTRAV_COM5", pty.path() + "@4800");
        Bench fresh;
        ASSERT_TRUE(fresh.gps.Conecta(5)) << c.what;
        pty.send(c.read);
        stepTick(fresh);
        auto expected = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
        EXPECT_EQ(fresh.gps.cNMEA, c.decoded) << c.what << ": " << show(fresh.gps.cNMEA);
        EXPECT_EQ(fresh.gps.cTime, expected(c.time)) << c.what;
        EXPECT_EQ(fresh.gps.cDate, expected(c.date)) << c.what;
        EXPECT_EQ(fresh.gps.aNMEA, c.pieces) << c.what;
        // Any sentence of the table sets the link up, the sky's (a whole GSV) too.
        const bool linkUp = c.decoded || c.read.find("$" + gsv) != std::string::npos;
        // "PUERTO ABIERTO" is the state right after the open; "OK" needs a decoded sentence or a
        // whole GSV.
        EXPECT_EQ(fresh.gps.CMsgErr, linkUp ? "OK" : "PUERTO ABIERTO") << c.what;
        // End closes the port before this row's terminal is destroyed.
        fresh.gps.End();
    }
}

TEST(TGpsTick, ASentenceCutBetweenTwoReadsIsDecodedOnTheSecond) {
    const std::string sentence = "$" + kGga;
    const std::size_t star = sentence.find('*');
    const struct {
        const char* what;
        std::size_t cut;
    } cases[] = {
        {"after the $", 1},
        {"inside the name", 4},
        {"inside a field", 20},
        {"before the checksum", star},
        {"inside the checksum", star + 2},
        {"between CR and LF", sentence.size() - 1},
    };
    for (const auto& c : cases) {
        Pty pty;
        ScopedEnv device("ZENTRAV_COM5", pty.path());
        Bench b;
        ASSERT_TRUE(b.gps.Conecta(5)) << c.what;
        // The RMC before the cut makes the first read decode something while the GGA's start stays
        // behind as a tail.
        pty.send("$" + kRmc + sentence.substr(0, c.cut));
        stepTick(b);
        // The first read must not decode the cut half: cTime stays empty.
        EXPECT_EQ(b.gps.cNMEA, kRmc) << c.what;
        EXPECT_FALSE(b.gps.cTime) << c.what;
        pty.send(sentence.substr(c.cut));
        stepTick(b);
        EXPECT_EQ(b.gps.cNMEA, kGga) << c.what << ": " << show(b.gps.cNMEA);
        EXPECT_EQ(b.gps.cTime, "12:35:19") << c.what;
        EXPECT_EQ(b.gps.aNMEA[0], kGga) << c.what << ": the kept tail begins the second read";
        // Both reads brought a sentence, so no empty read is counted.
        EXPECT_EQ(b.gps.nRetry, 0) << c.what;
        b.gps.End();
    }
}

// "$GPGGA,123519," is 14 bytes; with 600 sevens the tail is 614, and the next 600 take it to 1214,
// past 1024.
TEST_F(Connected, ATailThatGrowsBeyondOneReadIsDropped) {
    // The start of a sentence, then more than a read's 1024 bytes with no line end: dropped, so the
    // checksum that finally comes finishes nothing.
    tick("$GPGGA,123519," + std::string(600, '7'));
    tick(std::string(600, '7'));
    // The checksum and line end arrive after the tail was dropped, so they close no sentence.
    tick("*47\r\n");
    EXPECT_FALSE(b.gps.cNMEA);
    tick("$" + kGga);
    EXPECT_EQ(b.gps.cNMEA, kGga) << "the next sentence is decoded";
}

TEST_F(Connected, BytesAreDecodedAsTheyArrive) {
    int changes = 0;
    // The callback counts each time the receiver tells the screen that something changed.
    b.gps.onChange([&] { ++changes; });
    pty.send("$" + kGga.substr(0, 30));
    // dispatch waits up to 5000 ms and handles the port's bytes outside any tick, with both timers
    // untouched.
    ASSERT_TRUE(b.waiter.dispatch(5000));
    EXPECT_FALSE(b.gps.cTime) << "half a sentence";
    EXPECT_EQ(changes, 0);
    pty.send(kGga.substr(30) + "$" + kRmc);
    ASSERT_TRUE(b.waiter.dispatch(5000));
    EXPECT_EQ(b.gps.cTime, "12:35:19") << "decoded without a tick";
    EXPECT_EQ(b.gps.cDate, "23/03/94");
    // Two sentences arrived in this dispatch and the count went up by one.
    EXPECT_EQ(changes, 1) << "the screen is told once per arrival that decoded something";
    EXPECT_EQ(b.gps.status().link, GpsLink::Receiving);
    ASSERT_TRUE(b.gps.status().lastFix);
    EXPECT_TRUE(timer().active()) << "no tick ran";
    EXPECT_TRUE(b.waiter.pending()) << "the wait goes on";
    EXPECT_FALSE(b.gps.aNMEA[0]) << "aNMEA is the tick's";

    // A tick with nothing new still counts the sentences that arrived since the last tick, so
    // nRetry stays 0, and it copies their pieces into aNMEA.
    tick("");
    EXPECT_EQ(b.gps.nRetry, 0) << "the tick counts what arrived since the last one";
    EXPECT_EQ(b.gps.aNMEA[0], kGga);
    EXPECT_EQ(b.gps.aNMEA[1], kRmc);
    EXPECT_EQ(changes, 2) << "and tells the screen";
}

TEST_F(Connected, AFailedCheckKeepsTheLastDecodedSentence) {
    tick("$" + kGga);
    ASSERT_EQ(b.gps.cNMEA, kGga);
    const std::string body = "GPGGA,999999,0000.000,S,00000.000,W,0,00,,,M,,M,,";
    const std::string wrong = body + "*00\r\n";
    // Makes sure *00 is not the body's true checksum, so the sentence must fail.
    ASSERT_NE(piece(body), wrong);
    tick("$" + wrong);
    EXPECT_EQ(b.gps.cNMEA, kGga);
    EXPECT_EQ(b.gps.cTime, "12:35:19");
    // The failed piece is still recorded in aNMEA though it decodes nothing.
    EXPECT_EQ(b.gps.aNMEA[0], wrong);
    tick("$" + kRmc);
    EXPECT_EQ(b.gps.cNMEA, kRmc);
    EXPECT_EQ(b.gps.cTime, "12:35:19") << "each sentence keeps the other's members";
    EXPECT_EQ(b.gps.cDate, "23/03/94");
    // The RMC changes only the RMC members, so the GGA's time and locator stay.
    EXPECT_EQ(b.gps.cLoc, "JN58SC");
}

// nRetry counts reads in a row without a sentence; the link is lost only once it goes past 10.
TEST_F(Connected, ReadsWithoutASentenceLoseTheLinkOnlyAfterTen) {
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
    EXPECT_EQ(b.gps.status().link, GpsLink::Lost);

    // Bytes that make no sentence count as an empty read does.
    tick("$GPGSV,1*00\r\n");
    // The counter keeps rising from 11 while the link stays lost.
    EXPECT_EQ(b.gps.nRetry, 12);
    EXPECT_FALSE(b.gps.lGps);
    // A sentence of a type not decoded is a live link, though it decodes nothing.
    tick(nmeaSentence("GPZDA,123520.00,23,03,1994,00,00"));
    // A whole sentence of an undecoded type resets the counter.
    EXPECT_EQ(b.gps.nRetry, 0);
    EXPECT_FALSE(b.gps.lGps) << "only a decoded sentence sets the link up";
    EXPECT_EQ(b.gps.CMsgErr, "PERDIDA CONEXION");
    // The link recovers by itself with the next decoded sentence.
    tick("$" + kGga);
    EXPECT_TRUE(b.gps.lGps);
    EXPECT_EQ(b.gps.CMsgErr, "OK");
    // An empty read between two good ones counts once and changes nothing else.
    tick("");
    // nRetry counts from 0 again after the GGA.
    EXPECT_EQ(b.gps.nRetry, 1);
    EXPECT_TRUE(b.gps.lGps);
    EXPECT_EQ(b.gps.CMsgErr, "OK");
    EXPECT_EQ(b.gps.aNMEA[0], kGga) << "an empty read keeps the pieces";
    tick("$" + kRmc);
    EXPECT_EQ(b.gps.nRetry, 0);
    EXPECT_TRUE(b.gps.Connect()) << "the port stays open throughout";
}

// The speed the line is set to, as the other end of the terminal sees it.
int lineSpeed(const Pty& pty) {
    // The attributes are read from the slave end, so the test sees the speed the receiver set on
    // its side; baudOf turns the termios speed constant into a number.
    termios t{};
    tcgetattr(pty.slave(), &t);
    return baudOf(cfgetispeed(&t));
}

TEST_F(Connected, GarbageLosesTheLinkAndHuntsTheSpeed) {
    const std::string garbage = "\xf0\x80\xfe\x0c\xe0\xf8\x86\x18";
    // Each read of bytes that no NMEA text has moves the line on at once, round the list and back
    // to 4800; nothing of it reaches the decoders.
    const int expected[] = {9600, 19200, 38400, 57600, 115200, 4800, 9600, 19200, 38400, 57600, 115200};
    // k counts the reads done, for the messages and the link-lost check.
    int k = 0;
    for (const int speed : expected) {
        tick(garbage);
        ++k;
        EXPECT_EQ(lineSpeed(pty), speed) << "after " << k << " reads";
        EXPECT_EQ(b.gps.status().baud, speed) << k;
        EXPECT_EQ(b.gps.status().link, GpsLink::Hunting) << k;
        EXPECT_EQ(linkWords(b.gps.status()), "Buscando velocidad " + std::to_string(speed)) << k;
        // nRetry passes 10 at the 11th read, as in the empty-read test, so lGps holds through the
        // 10th.
        EXPECT_EQ(b.gps.lGps, k <= 10) << k << ": the 11th read without a sentence loses the link";
        EXPECT_FALSE(b.gps.aNMEA[0]) << k << ": no piece of a wrong speed";
    }
    EXPECT_EQ(b.gps.CMsgErr, "PERDIDA CONEXION");
    // Printable bytes that never pass a checksum move it on after four sentences' worth.
    tick(std::string(200, 'A'));
    // The first 200 bytes leave the speed at 115200.
    EXPECT_EQ(lineSpeed(pty), 115200);
    tick(std::string(200, 'A'));
    // The second 200 move it round the list to 4800.
    EXPECT_EQ(lineSpeed(pty), 4800);
    // A sentence keeps the speed it came at, and is decoded.
    tick("$" + kGga);
    EXPECT_EQ(lineSpeed(pty), 4800);
    EXPECT_EQ(b.gps.cTime, "12:35:19");
    EXPECT_NE(b.gps.status().link, GpsLink::Hunting);
    // Once known, the speed goes only after three reads in a row bring bytes without a sentence;
    // an empty read ends such a run.
    tick(garbage);
    tick(garbage);
    // The empty read ends the run of two, so counting starts again.
    tick("");
    tick(garbage);
    tick(garbage);
    // Only two reads of unreadable bytes in a row so far: the speed stays.
    EXPECT_EQ(lineSpeed(pty), 4800);
    tick(garbage);
    // The third read in a row moves the known speed on, to 9600, and hunting starts.
    EXPECT_EQ(lineSpeed(pty), 9600);
    EXPECT_EQ(b.gps.status().link, GpsLink::Hunting);
}

// A speed given after "@" is never hunted: seven reads of unreadable bytes leave it at 9600.
TEST(TGpsSpeed, ASpeedGivenWithTheNameIsKept) {
    Pty pty;
    ScopedEnv device("ZENTRAV_COM4", pty.path() + "@9600");
    Bench b;
    ASSERT_TRUE(b.gps.Conecta(4));
    EXPECT_EQ(lineSpeed(pty), 9600);
    for (int k = 0; k < 7; ++k) {
        pty.send("\xf0\x80\xfe");
        stepTick(b);
        EXPECT_NE(b.gps.status().link, GpsLink::Hunting);
    }
    EXPECT_EQ(lineSpeed(pty), 9600);
    EXPECT_EQ(b.gps.status().baud, 9600);
    pty.send("$" + kGga);
    stepTick(b);
    EXPECT_EQ(b.gps.cTime, "12:35:19");

    // 12345 is not a serial speed, so Conecta fails with a box naming the whole text.
    ScopedEnv wrong("ZENTRAV_COM5", pty.path() + "@12345");
    EXPECT_FALSE(b.gps.Conecta(5));
    ASSERT_FALSE(b.messages.boxes.empty());
    EXPECT_EQ(b.messages.boxes.back().text,
              "Fallo al abrir Com5:\n\"" + pty.path() + "@12345\": 12345 no es una velocidad de puerto serie");
}

TEST(TGpsSources, AReceiverUnpluggedAndPluggedBackInUnderAStableName) {
    test::TempDir dir;
    const std::string link = dir.file("usb-GNSS_receiver-if00");
    // Plugging in: the stable name is a symbolic link to whatever device the receiver got.
    auto plugIn = [&](const Pty& pty) {
        // The link is made under a temporary name and renamed over the stable one; rename replaces
        // an existing name in one step, so the name never points nowhere.
        const std::string temporary = link + ".new";
        ASSERT_EQ(symlink(pty.path().c_str(), temporary.c_str()), 0);
        ASSERT_EQ(rename(temporary.c_str(), link.c_str()), 0);
    };
    auto first = std::make_unique<Pty>();
    plugIn(*first);
    ScopedEnv device("ZENTRAV_COM4", link);
    Bench b;
    int changes = 0;
    b.gps.onChange([&] { ++changes; });
    ASSERT_TRUE(b.gps.Conecta(4));
    first->send("$" + kRmc);
    stepTick(b);
    ASSERT_EQ(b.gps.cDate, "23/03/94");
    // The old descriptor number is kept to check below that it was closed.
    const int oldHandle = *b.gps.nHdlCom;

    first->hangUp();  // unplugged
    // The hang-up reaches the wait at once, with no tick.
    ASSERT_TRUE(b.waiter.dispatch(5000)) << "the wait sees the hang-up";
    EXPECT_FALSE(b.waiter.pending()) << "nothing watches a line that is gone";
    // F_GETFD fails on a descriptor that is not open.
    EXPECT_EQ(fcntl(oldHandle, F_GETFD), -1) << "the dead descriptor is closed";
    EXPECT_EQ(b.gps.status().link, GpsLink::Reconnecting);
    EXPECT_EQ(linkWords(b.gps.status()), "Reconectando a " + link);
    EXPECT_TRUE(b.gps.Connect()) << "still connected as far as the screen goes";
    first.reset();  // the device is gone

    // Each tick tries the stable name, whose link points at a device that no longer exists.
    for (int k = 1; k <= 11; ++k) stepTick(b);  // each tick tries the name again, in vain
    // Eleven ticks without a sentence: the same counting as on a live port.
    EXPECT_EQ(b.gps.nRetry, 11) << "the link-lost rule is unchanged";
    EXPECT_EQ(b.gps.CMsgErr, "PERDIDA CONEXION");
    EXPECT_EQ(b.gps.status().link, GpsLink::Reconnecting);

    Pty second;  // plugged back in, under another device name
    plugIn(second);
    // This tick opens the new device through the same name; the link state waits for a decoded
    // sentence.
    stepTick(b);
    EXPECT_EQ(b.gps.status().link, GpsLink::Lost) << "open again; the link comes back with a sentence";
    EXPECT_NE(*b.gps.nHdlCom, -1);
    second.send("$" + kGga);
    const int before = changes;
    // The GGA is decoded by the wait on the new descriptor, without a tick.
    ASSERT_TRUE(b.waiter.dispatch(5000));
    EXPECT_EQ(b.gps.cTime, "12:35:19") << "decoded from the new device";
    EXPECT_GT(changes, before);
    EXPECT_TRUE(b.gps.lGps);
    EXPECT_EQ(b.gps.CMsgErr, "OK");
    EXPECT_EQ(b.gps.status().link, GpsLink::Receiving);
    // Reconnection raises no box: the box list is empty for the whole test.
    EXPECT_TRUE(b.messages.boxes.empty()) << "no box at any reconnection";
}

TEST(TGpsLifecycle, ASecondConectaThatFailsLeavesTheTimerStopped) {
    Pty pty;
    ScopedEnv device("ZENTRAV_COM4", pty.path());
    ScopedEnv absent("ZENTRAV_COM5", "/nonexistent/ttyUSB9");
    Bench b;
    ASSERT_TRUE(b.gps.Conecta(4));
    const int port = *b.gps.nHdlCom;
    // Firing the reception timer starts a tick's read, which the failing Conecta below must
    // cancel.
    ASSERT_TRUE(b.timers.timers()[0]->fire()) << "a tick's read is under way";
    // ZENTRAV_COM5 names a path that does not exist, so this open fails after the first port is
    // given up.
    EXPECT_FALSE(b.gps.Conecta(5));
    EXPECT_EQ(b.gps.CMsgErr, "FALLO AL ABRIR EL COM: 5");
    EXPECT_FALSE(b.timers.timers()[0]->active()) << "no tick on a closed port";
    EXPECT_FALSE(b.timers.timers()[1]->active()) << "nor the end of the read under way";
    EXPECT_FALSE(b.waiter.pending());
    // The first port's descriptor is closed, not left open.
    EXPECT_EQ(fcntl(port, F_GETFD), -1) << "the first port was closed, not leaked";
    EXPECT_EQ(b.timers.fireAll(), 0);
    EXPECT_EQ(b.gps.CMsgErr, "FALLO AL ABRIR EL COM: 5") << "the open failure stays what the receiver says";
}

// Builds its own platform so the temporary directory is where the table goes; the inner braces end
// the receiver and close the tables before the file is read.
TEST(TGpsLog, OneRecordPerReadWithASentenceWhileAFixIsHeld) {
    test::TempDir dir;
    Pty pty;
    ScopedEnv device("ZENTRAV_COM4", pty.path());
    {
        ManualTimers timers;
        PollPortWaiter waiter;
        RecordingMessages messages;
        RecordingCursors cursors;
        TGps gps(GpsPlatform{timers, waiter, messages, cursors, dir.path()});
        ASSERT_TRUE(gps.Conecta(4));
        gps.Log(true);
        // Same two firings as stepTick, without its checks.
        auto tick = [&](const std::string& bytes) {
            if (!bytes.empty()) pty.send(bytes);
            ASSERT_TRUE(timers.timers()[0]->fire());
            timers.timers()[1]->fire();
        };
        // The RMC gives the date and speed, the GGA the fix and position: one record.
        tick("$" + kRmc + "$" + kGga);                 // 1: a fix and a date
        tick("\xf0\x80\xfe\x0c");                        // garbage: no record
        tick("");                                        // nothing: no record
        tick(nmeaSentence("GPGSV,1,1,00"));              // 2: a live link, the fix held
        // Only the reads that brought a sentence while a fix was held made a record.
        EXPECT_EQ(gps.status().records, 2);
        gps.End();
        // Closing the tables writes the file out before it is read below.
        closeAllTables();
    }
    const std::string file = test::readFile(dir.file("gps.dbf"));
    // 258 bytes of header, two records of 50 bytes, and one closing byte.
    ASSERT_EQ(file.size(), 258u + 2 * 50 + 1);
    // The low byte of the dBase header's record count sits at offset 4.
    EXPECT_EQ(static_cast<unsigned char>(file[4]), 2) << "the header counts two records";
    // A record is a blank first byte, the date as 19940323, the time, latitude and longitude with
    // six decimals, satellites, altitude and speed in their fixed widths.
    EXPECT_EQ(file.substr(258, 50), " 1994032312:35:19 48.117300 11.516667" " 8" "  545" " 41.44");
    // The GSV decodes nothing, so the second record repeats the values held from the first read.
    EXPECT_EQ(file.substr(258 + 50, 50), file.substr(258, 50));
}

// The port is closed exactly once: after the close its descriptor number is taken by another file,
// which must survive everything the receiver does afterwards.
void expectStillOpen(int fd, const char* what) { EXPECT_NE(fcntl(fd, F_GETFD), -1) << what; }

TEST_F(Connected, DisconnectingWhileAReadWaits) {
    tick("$" + kRmc);
    const int port = *b.gps.nHdlCom;
    // A read is under way when the GGA arrives, so Desconecta must cancel both the wait and the
    // read's end.
    ASSERT_TRUE(timer().fire());
    ASSERT_TRUE(b.timers.timers()[1]->active()) << "the tick's read is under way";
    pty.send("$" + kGga);

    b.gps.Desconecta();
    EXPECT_FALSE(b.waiter.pending());
    EXPECT_FALSE(b.waiter.dispatch(100));
    // fire reports false: the read's timer was stopped by Desconecta.
    EXPECT_FALSE(b.timers.timers()[1]->fire()) << "the read's end is dropped";
    EXPECT_FALSE(b.gps.cTime) << "nothing decoded after the disconnect";
    EXPECT_EQ(b.gps.cNMEA, kRmc);
    EXPECT_FALSE(timer().active());
    EXPECT_FALSE(b.gps.lGps);
    EXPECT_EQ(b.gps.CMsgErr, "DESCONECTADO DEL GPS");
    EXPECT_EQ(b.gps.status().link, GpsLink::Disconnected);
    // Desconecta stops reception but keeps a handle, so Connect stays true.
    EXPECT_TRUE(b.gps.Connect()) << "the handle is kept";
    // The cursors shown during Desconecta, in the order they were set.
    EXPECT_EQ(b.cursors.shown, (std::vector<SystemCursor>{SystemCursor::Wait, SystemCursor::SizeWE}));

    EXPECT_EQ(fcntl(port, F_GETFD), -1) << "the port is closed";
    // open returns the lowest free descriptor, so it takes the closed port's number.
    const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(other, port) << "the lowest free number comes back";
    // A second Desconecta and an End must not close the descriptor that now owns that number.
    b.gps.Desconecta();
    b.gps.End();
    expectStillOpen(other, "End after Desconecta closes nothing more");
    EXPECT_TRUE(b.timers.timers().empty());
    close(other);

    // A non-blocking exclusive flock succeeds only if no other open description still holds a lock
    // on the device.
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
    // expire reports false: no wait is left to time out.
    EXPECT_FALSE(b.waiter.expire());
    EXPECT_FALSE(b.gps.cNMEA);
    EXPECT_TRUE(b.timers.timers().empty());
    // End does not change CMsgErr.
    EXPECT_EQ(b.gps.CMsgErr, "PUERTO ABIERTO") << "End leaves the state";
    EXPECT_EQ(fcntl(port, F_GETFD), -1);
    const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(other, port);
    b.gps.End();
    // LeeNMEA called straight after End must not read any descriptor.
    b.gps.LeeNMEA();
    // The wait it leaves expires at once and reads nothing.
    EXPECT_TRUE(b.waiter.expire()) << "a stray tick after the end reads no descriptor";
    expectStillOpen(other, "nothing touches the old number");
    close(other);
}

TEST_F(Connected, ConnectingAgainReplacesThePort) {
    Pty other;
    ScopedEnv device6("ZENTRAV_COM6", other.path());
    // Conecta on another port while connected closes the first one and opens the new one.
    ASSERT_TRUE(b.gps.Conecta(6));
    const int probe = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The lock succeeding shows the first terminal was closed.
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << "the first port was closed, not leaked";
    close(probe);
    other.send("$" + kGga);
    stepTick(b);
    // The tick reads from the new terminal.
    EXPECT_EQ(b.gps.cNMEA, kGga);
}

}  // namespace
}  // namespace zentrav
