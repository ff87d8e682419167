// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders of the sky's sentences, from real sentences through the receiver's text path (the
// checksum included): GSV, GSA, VTG, GST and the course of RMC, in NMEA 4.10 and older forms, from
// every talker, valid, truncated, with a wrong checksum and with empty fields.
#include "gps/sentences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/number.h"
#include "core/text.h"
#include "gps/nmea.h"
#include "gps/tgps.h"
#include "support/receiver.h"

namespace zentrav {
namespace {

// A receiver with hand-stepped timers and no port.
using Bench = test::HandReceiver;

// The sentence as the receiver sends it; with `wrong`, its checksum one off.
std::string sent(const std::string& body, bool wrong = false) {
    // Flipping the low bit of the second checksum digit ('7' becomes '6') gives a sentence whose
    // checksum no longer matches its body.
    std::string s = nmeaSentence(body);
    if (wrong) s[s.find('*') + 2] ^= 1;
    return s;
}

std::string show(const std::optional<double>& v) {
    if (!v) return "-";
    std::ostringstream out;
    out << *v;
    return out.str();
}
std::string show(const std::optional<int>& v) { return v ? std::to_string(*v) : "-"; }

// "GPS 7 (7) 46/259 36 used; GLONASS 1 (65) 18/30 -" or "none" before any whole GSV cycle.
std::string satellites(const Sky& sky) {
    // satellitesSent tells apart a sky with no whole GSV cycle yet ("none") and one whose cycle
    // listed nothing (the empty text).
    if (!sky.satellitesSent) return "none";
    std::string out;
    // Satellites come in the order the sky keeps them; the three-message case shows that order is
    // by system and then by number, not by arrival.
    for (const Satellite& s : sky.satellites) {
        if (!out.empty()) out += "; ";
        out += std::string(gnssName(s.gnss)) + " " + std::to_string(s.svid) + " (" + std::to_string(s.prn) + ") " +
               show(s.elevation) + "/" + show(s.azimuth) + " " + show(s.snr) + (s.used ? " used" : "");
    }
    return out;
}

// The satellites in the fix only: "GPS 4, GLONASS 16".
std::string used(const Sky& sky) {
    std::string out;
    for (const Satellite& s : sky.satellites)
        if (s.used) out += (out.empty() ? "" : ", ") + std::string(gnssName(s.gnss)) + " " + std::to_string(s.svid);
    return out;
}

// sentenceTypeOf takes the whole name, talker included. The type's name is the three letters after
// the two-letter talker, the same for every talker.
TEST(SentenceTable, TheSkysSentencesFromAnyTalker) {
    for (const char* name : {"GPGSV", "GLGSV", "GAGSV", "GBGSV", "BDGSV", "GQGSV", "GIGSV", "GNGSA", "GPGSA", "GPVTG",
                             "GNVTG", "GPGST", "GNGST"}) {
        const SentenceType* type = sentenceTypeOf(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_EQ(type->name, std::string_view(name).substr(2)) << name;
    }
}

// The token rule every decoder reads through: tokens counted from 1, the text ending at its first
// NUL, one leading comma skipped, and a sentence of more fields than kept holding the rest in its
// last token.
TEST(SentenceFields, TokensAsTheDecodersReadThem) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::size_t count;
        std::string first, second, last;
    };
    // GPGSV and 44 numbers make 45 fields, more than SentenceFields keeps. The last kept token
    // starts at 39 (field 40) and holds the rest with its commas.
    std::string many = "GPGSV";
    for (int k = 1; k < 45; ++k) many += "," + std::to_string(k);
    const Case cases[] = {
        {"GPGGA,1,,2*47\r\n", 4, "GPGGA", "1", "2*47\r\n"},
        {",GPGGA,1", 2, "GPGGA", "1", "1"},
        {"GPGGA,1\0,2,3"s, 2, "GPGGA", "1", "1"},
        {"\0GPGGA,1"s, 1, "", "", ""},
        {"", 1, "", "", ""},
        {",", 1, "", "", ""},
        {many, SentenceFields::kMost, "GPGSV", "1", "39,40,41,42,43,44"},
        // Read eight bytes at a time: a NUL and commas in one word, a comma closing a word and a NUL
        // opening the next, a NUL in the bytes after the last whole word, and a NUL well past the
        // first word with commas after it.
        {"GPGGA,12\0,34,5"s, 2, "GPGGA", "12", "12"},
        {"GPGGA,1,\0,2,3"s, 3, "GPGGA", "1", ""},
        {"GPGGA,1234567,\0"s, 3, "GPGGA", "1234567", ""},
        {"GPGSV,1,2,3,4,5,6,7\0,8,9,10"s, 8, "GPGSV", "1", "7"},
    };
    // An index past count() reads as empty. A text that is empty, a lone comma, or one that starts
    // with NUL still counts one empty token.
    for (const Case& c : cases) {
        // Built from the text directly, without the receiver's checksum path.
        const SentenceFields f(c.text);
        EXPECT_EQ(f.count(), c.count) << c.text;
        EXPECT_EQ(f[1], c.first) << c.text;
        EXPECT_EQ(f[2], c.second) << c.text;
        EXPECT_EQ(f[f.count()], c.last) << c.text;
        EXPECT_EQ(f[f.count() + 1], "") << c.text;
    }
}

// Satellite numbers become each system's own. GLONASS 65 and 88 are slots 1 and 24 (minus 64).
// SBAS 33 and 46 are 120 and 133 (plus 87), while 152 stays 152. QZSS 193 is 1. In a GN cycle, 301
// and 401 are Galileo 1 and BeiDou 1, and 211, claimed by two systems, is dropped. Out-of-range
// values (elevation 95 or -1, azimuth 360, SNR 120) are shown as absent. Any broken or incomplete
// cycle leaves "none".
TEST(GsvSentence, SatellitesInView) {
    const struct {
        const char* what;
        std::string read;
        const char* satellites;
    } cases[] = {
        {"one message, older form", sent("GPGSV,1,1,03,07,46,259,36,13,12,040,,30,78,180,45"),
         "GPS 7 (7) 46/259 36; GPS 13 (13) 12/40 -; GPS 30 (30) 78/180 45"},
        {"NMEA 4.10: the signal ID after the last satellite", sent("GAGSV,1,1,02,07,63,260,46,24,58,045,,7"),
         "Galileo 7 (7) 63/260 46; Galileo 24 (24) 58/45 -"},
        {"GLONASS by its slot", sent("GLGSV,1,1,02,65,18,030,31,88,15,280,27,1"),
         "GLONASS 1 (65) 18/30 31; GLONASS 24 (88) 15/280 27"},
        {"BeiDou as BD", sent("BDGSV,1,1,02,11,70,300,48,37,05,010,"), "BeiDou 11 (11) 70/300 48; BeiDou 37 (37) 5/10 -"},
        {"BeiDou as GB", sent("GBGSV,1,1,01,59,40,200,39,1"), "BeiDou 59 (59) 40/200 39"},
        {"QZSS as GQ, and in a GP cycle by its range", sent("GQGSV,1,1,01,02,55,100,40,1") + sent("GPGSV,1,1,01,193,65,20,42"),
         "QZSS 1 (193) 65/20 42; QZSS 2 (2) 55/100 40"},
        {"SBAS in a GP cycle", sent("GPGSV,1,1,03,33,30,190,38,46,31,160,,152,20,100,"),
         "SBAS 120 (33) 30/190 38; SBAS 133 (46) 31/160 -; SBAS 152 (152) 20/100 -"},
        {"NavIC", sent("GIGSV,1,1,01,05,45,100,40"), "NavIC 5 (5) 45/100 40"},
        {"a GN cycle of extended numbers; 211 is Galileo's or BeiDou's", sent("GNGSV,2,1,05,301,40,100,40,401,30,200,35,65,20,010,30,211,10,100,20") +
                                                                            sent("GNGSV,2,2,05,205,12,300,22"),
         "Galileo 1 (301) 40/100 40; BeiDou 1 (401) 30/200 35; BeiDou 5 (205) 12/300 22; GLONASS 1 (65) 20/10 30"},
        {"a cycle of three messages, sorted by system and number",
         sent("GPGSV,3,1,09,02,67,312,44,05,12,041,27,10,55,190,48,12,33,082,40") +
             sent("GPGSV,3,2,09,15,21,260,33,18,48,115,46,23,09,331,23,24,38,058,44") + sent("GPGSV,3,3,09,01,74,221,47"),
         "GPS 1 (1) 74/221 47; GPS 2 (2) 67/312 44; GPS 5 (5) 12/41 27; GPS 10 (10) 55/190 48; GPS 12 (12) 33/82 40; "
         "GPS 15 (15) 21/260 33; GPS 18 (18) 48/115 46; GPS 23 (23) 9/331 23; GPS 24 (24) 38/58 44"},
        {"empty fields are not sent", sent("GPGSV,1,1,02,07,,,,13,12,040,"), "GPS 7 (7) -/- -; GPS 13 (13) 12/40 -"},
        {"empty groups are no satellites", sent("GPGSV,1,1,01,07,46,259,36,,,,,,,,"), "GPS 7 (7) 46/259 36"},
        {"values beyond their ranges are not sent", sent("GPGSV,1,1,02,07,95,360,120,08,-1,359,99"),
         "GPS 7 (7) -/- -; GPS 8 (8) -/359 99"},
        {"numbers that name no satellite", sent("GPGSV,1,1,03,00,10,10,10,97,10,10,10,x7,10,10,10"), ""},
        {"nothing in view", sent("GPGSV,1,1,00"), ""},
        {"nothing in view, NMEA 4.10", sent("GLGSV,1,1,00,1"), ""},
        {"a wrong checksum", sent("GPGSV,1,1,01,07,46,259,36", true), "none"},
        {"a satellite cut short", sent("GPGSV,1,1,02,07,46,259,36,13,12"), "none"},
        {"too few fields", sent("GPGSV,1,1"), "none"},
        {"a signal ID that is not one", sent("GPGSV,1,1,01,07,46,259,36,X"), "none"},
        {"message 2 of 1", sent("GPGSV,1,2,01,07,46,259,36"), "none"},
        {"no number of messages", sent("GPGSV,,1,01,07,46,259,36"), "none"},
        {"a talker of no system", sent("XXGSV,1,1,01,07,46,259,36"), "none"},
        {"a cycle without its last message", sent("GPGSV,2,1,05,02,67,312,44,05,12,041,27,10,55,190,48,12,33,082,40"),
         "none"},
    };
    // Each case gets a fresh bench, so no cycle carries over. GSV never sets the fix mode, which
    // stays 0.
    for (const auto& c : cases) {
        Bench b;
        b.gps.receive(c.read);
        EXPECT_EQ(satellites(b.gps.sky()), c.satellites) << c.what << "\n" << c.read;
        EXPECT_EQ(b.gps.sky().mode, 0) << c.what;
    }
}

// Signal IDs 1 and 6 send two cycles of the same satellites. Each satellite keeps the highest SNR
// over both: satellite 2 has 44 over 40, and satellite 18 has 41 over none. It keeps the elevation
// and azimuth from whichever signal sent them.
TEST(GsvSentence, ASatelliteOnTwoSignalsIsOneWithTheStrongest) {
    Bench b;
    b.gps.receive(sent("GPGSV,1,1,03,02,67,312,44,10,55,190,46,18,48,115,,1") +  // L1 C/A
                  sent("GPGSV,1,1,03,02,,,40,10,55,190,48,18,48,115,41,6"));       // L2 CL
    EXPECT_EQ(satellites(b.gps.sky()), "GPS 2 (2) 67/312 44; GPS 10 (10) 55/190 48; GPS 18 (18) 48/115 41");
    // A signal's new cycle replaces only that signal's.
    b.gps.receive(sent("GPGSV,1,1,01,02,67,312,30,6"));
    // After signal 6's new cycle lists only satellite 2 at 30, satellite 10 falls back to signal
    // 1's 46, and satellite 18 to no SNR.
    EXPECT_EQ(satellites(b.gps.sky()), "GPS 2 (2) 67/312 44; GPS 10 (10) 55/190 46; GPS 18 (18) 48/115 -");
}

// A few satellites of every system, in view, so that the GSA cases show which are in the fix.
std::string skyOfEverySystem() {
    // Two GP messages carry GPS 4, 5, 9, 12, SBAS 33 and QZSS 193. Then come GLONASS 65, 71, 80,
    // Galileo 3, 7 and BeiDou 8, 11. These are the numbers a GSA below may name; GPS 24 is left
    // out.
    return sent("GPGSV,2,1,06,04,40,100,40,05,40,100,40,09,40,100,40,12,40,100,40") +
           sent("GPGSV,2,2,06,33,40,100,40,193,40,100,40") + sent("GLGSV,1,1,03,65,40,100,40,71,40,100,40,80,40,100,40") +
           sent("GAGSV,1,1,02,03,40,100,40,07,40,100,40") + sent("GBGSV,1,1,02,08,40,100,40,11,40,100,40");
}

// usedCount counts every number in the GSA, while used() lists only those in view; the older form
// also names 24, so its count is 5 against four listed. A system ID picks the numbering (with ID
// 2, the numbers 80, 71 and 65 are GLONASS 16, 7 and 1); without one, the number's range decides.
// Mode 1 empties the fix, and an empty mode gives 0 but keeps the rest. A wrong checksum or a
// missing VDOP keeps nothing.
TEST(GsaSentence, FixModeDilutionsAndTheSatellitesInTheFix) {
    const struct {
        const char* what;
        std::string read;
        int mode;
        const char *pdop, *hdop, *vdop;
        const char* used;
        int usedCount;
    } cases[] = {
        {"older form", sent("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"), 3, "2.5", "1.3", "2.1",
         "GPS 4, GPS 5, GPS 9, GPS 12", 5},
        {"NMEA 4.10: the system ID", sent("GNGSA,A,3,80,71,65,,,,,,,,,,1.83,1.09,1.47,2"), 3, "1.83", "1.09", "1.47",
         "GLONASS 1, GLONASS 7, GLONASS 16", 3},
        {"system ID 3: Galileo by its own numbers", sent("GNGSA,A,3,03,07,,,,,,,,,,,1.2,0.7,1.0,3"), 3, "1.2", "0.7", "1",
         "Galileo 3, Galileo 7", 2},
        {"system ID 4: BeiDou", sent("GNGSA,A,3,08,11,,,,,,,,,,,1.2,0.7,1.0,4"), 3, "1.2", "0.7", "1",
         "BeiDou 8, BeiDou 11", 2},
        {"one GSA per system, NMEA 4.10",
         sent("GNGSA,A,3,04,05,33,193,,,,,,,,,1.2,0.7,1.0,1") + sent("GNGSA,A,3,65,71,,,,,,,,,,,1.2,0.7,1.0,2") +
             sent("GNGSA,A,3,07,,,,,,,,,,,,1.2,0.7,1.0,3") + sent("GNGSA,A,3,11,,,,,,,,,,,,1.2,0.7,1.0,4"),
         3, "1.2", "0.7", "1",
         "GPS 4, GPS 5, SBAS 120, Galileo 7, BeiDou 11, QZSS 1, GLONASS 1, GLONASS 7", 8},
        {"two GN GSA without system ID: by the numbers' ranges",
         sent("GNGSA,A,3,04,09,12,,,,,,,,,,2.1,1.1,1.8") + sent("GNGSA,A,3,65,80,,,,,,,,,,,2.1,1.1,1.8"), 3, "2.1",
         "1.1", "1.8", "GPS 4, GPS 9, GPS 12, GLONASS 1, GLONASS 16", 5},
        {"BeiDou's own talker", sent("BDGSA,A,3,08,11,,,,,,,,,,,1.2,0.7,1.0"), 3, "1.2", "0.7", "1",
         "BeiDou 8, BeiDou 11", 2},
        {"2D", sent("GPGSA,A,2,04,05,09,,,,,,,,,,2.6,1.5,2.1"), 2, "2.6", "1.5", "2.1", "GPS 4, GPS 5, GPS 9", 3},
        {"no fix: nothing in it", sent("GNGSA,A,1,04,05,,,,,,,,,,,99.99,99.99,99.99,1"), 1, "99.99", "99.99", "99.99",
         "", 0},
        {"empty dilutions", sent("GPGSA,A,3,04,,,,,,,,,,,,,,"), 3, "-", "-", "-", "GPS 4", 1},
        {"an empty mode is no mode", sent("GPGSA,A,,04,,,,,,,,,,,,2.5,1.3,2.1"), 0, "2.5", "1.3", "2.1", "GPS 4", 1},
        {"a wrong checksum", sent("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1", true), 0, "-", "-", "-", "", 0},
        {"truncated before VDOP", sent("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3"), 0, "-", "-", "-", "", 0},
    };
    for (const auto& c : cases) {
        Bench b;
        // The sky goes first, so the GSA's numbers find satellites to mark as used.
        b.gps.receive(skyOfEverySystem() + c.read);
        const Sky& sky = b.gps.sky();
        EXPECT_EQ(sky.mode, c.mode) << c.what << "\n" << c.read;
        EXPECT_EQ(show(sky.pdop), c.pdop) << c.what;
        EXPECT_EQ(show(sky.hdop), c.hdop) << c.what;
        EXPECT_EQ(show(sky.vdop), c.vdop) << c.what;
        EXPECT_EQ(used(sky), c.used) << c.what << "\n" << c.read;
        EXPECT_EQ(sky.used, c.usedCount) << c.what;
    }
}

// A mode field of N makes the course invalid, a sentence with only the course field is read, and
// an unreadable number is absent.
TEST(VtgSentence, CourseOverGround) {
    const struct {
        const char* what;
        std::string read;
        const char* course;
    } cases[] = {
        {"older form", sent("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"), "54.7"},
        {"NMEA 2.3, autonomous", sent("GNVTG,12.40,T,,M,2.000,N,3.704,K,A"), "12.4"},
        {"NMEA 2.3, not valid", sent("GPVTG,054.7,T,,M,0.040,N,0.074,K,N"), "-"},
        {"empty course", sent("GPVTG,,T,,M,0.040,N,0.074,K,A"), "-"},
        {"an unreadable course", sent("GPVTG,5x,T,,M,,N,,K"), "-"},
        {"only the course", sent("GPVTG,270.0"), "270"},
        {"a wrong checksum", sent("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", true), "-"},
    };
    for (const auto& c : cases) {
        Bench b;
        b.gps.receive(c.read);
        EXPECT_EQ(show(b.gps.sky().course), c.course) << c.what << "\n" << c.read;
        EXPECT_FALSE(b.gps.cSpeed) << c.what << ": the speed text is RMC's";
    }
    // The latest of VTG and RMC gives the course; an RMC without a valid fix gives none.
    Bench b;
    b.gps.receive(sent("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
    b.gps.receive(sent("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"));
    EXPECT_EQ(show(b.gps.sky().course), "84.4");
    b.gps.receive(sent("GPRMC,123520,V,,,,,,,230394,,,N"));
    EXPECT_EQ(show(b.gps.sky().course), "84.4") << "kept";
    b.gps.receive(sent("GPRMC,123521,A,4807.038,N,01131.000,E,000.0,,230394,003.1,W"));
    EXPECT_EQ(show(b.gps.sky().course), "-") << "standing still, no course";
}

// The speed text keeps the rule it has always had, ALLTRIM(STR(VAL(knots) * 1.85)) with 1.85
// written with two decimals, for every form of the field: plain fields (the receivers' own) and
// others (signs, blanks, exponents, too many digits).
TEST(RmcSentence, TheSpeedTextKeepsItsRule) {
    // Odd forms are listed by hand, then a grid is added. Each whole part appears bare and with 1
    // to 4 decimals; the fraction is reduced below 10^decimals and zero-padded. Whole 3 with three
    // decimals and fraction 49 gives "3.049", and fraction 1234 with two decimals gives "3.34".
    std::vector<std::string> fields = {"", ".", "0", "0.", ".5", "5.", "022.4", "000.00", "0.021", "-1.5", " 12.5",
                                       "1e3", "+3", "12345678", "1234567", "999999.9", "1.23456", "0.0001", "7x"};
    for (const long long whole : {0LL, 1LL, 3LL, 9LL, 10LL, 49LL, 99LL, 100LL, 555LL, 1000LL, 9999LL, 65535LL, 999999LL})
        for (int decimals = 0; decimals <= 4; ++decimals)
            for (const int fraction : {0, 1, 5, 49, 50, 99, 1234, 9999}) {
                std::string f = std::to_string(whole);
                if (decimals) {
                    // std::pow returns a double; the cast to int is exact for 10 up to 10000.
                    std::string digits = std::to_string(fraction % static_cast<int>(std::pow(10, decimals)));
                    f += "." + std::string(decimals - digits.size(), '0') + digits;
                }
                fields.push_back(f);
            }
    // Each field goes through a valid RMC on a fresh bench. cSpeed must be set for every field,
    // even an empty or unreadable one.
    for (const std::string& field : fields) {
        Bench b;
        b.gps.receive(sent("GPRMC,123519,A,4807.038,N,01131.000,E," + field + ",084.4,230394,003.1,W"));
        ASSERT_TRUE(b.gps.cSpeed) << "'" << field << "'";
        // The expectation uses the same ALLTRIM, STR, VAL and two-decimal literal that the rule
        // names, so the test ties the receive path to that rule rather than to fixed texts.
        EXPECT_EQ(*b.gps.cSpeed, ALLTRIM(STR(VAL(field) * Number::literal(1.85, 2)))) << "'" << field << "'";
    }
}

// GST's last three fields are the latitude, longitude and altitude estimates. Empty ones leave
// errors present with each value absent. A missing altitude field or a wrong checksum leaves no
// errors at all.
TEST(GstSentence, ErrorEstimatesInMetres) {
    const struct {
        const char* what;
        std::string read;
        bool errors;
        const char *lat, *lon, *alt;
    } cases[] = {
        {"every estimate", sent("GPGST,172814.0,0.006,0.023,0.020,273.6,0.023,0.020,0.031"), true, "0.023", "0.02", "0.031"},
        {"GN talker", sent("GNGST,093013.00,9.6,1.8,1.2,64.5,1.4,1.1,2.3"), true, "1.4", "1.1", "2.3"},
        {"no estimates yet", sent("GNGST,093010.00,,,,,,,"), true, "-", "-", "-"},
        {"truncated before the altitude", sent("GPGST,172814.0,0.006,0.023,0.020,273.6,0.023,0.020"), false, "-", "-",
         "-"},
        {"a wrong checksum", sent("GPGST,172814.0,0.006,0.023,0.020,273.6,0.023,0.020,0.031", true), false, "-", "-", "-"},
    };
    for (const auto& c : cases) {
        Bench b;
        b.gps.receive(c.read);
        const auto& errors = b.gps.sky().errors;
        ASSERT_EQ(errors.has_value(), c.errors) << c.what << "\n" << c.read;
        // There is nothing to compare when no estimates were set.
        if (!errors) continue;
        EXPECT_EQ(show(errors->lat), c.lat) << c.what;
        EXPECT_EQ(show(errors->lon), c.lon) << c.what;
        EXPECT_EQ(show(errors->alt), c.alt) << c.what;
    }
}

}  // namespace
}  // namespace zentrav
