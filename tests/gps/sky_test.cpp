// SPDX-License-Identifier: GPL-3.0-or-later
// The sky's assembly: which satellite a number names, GSV cycles gathered whole (a message
// missing, repeated or out of order), a system that stops sending dropped after five fixes, the
// satellites in the fix per system, the status words, and whole seconds of the recordings in
// tests/gps/fixtures through the receiver's tick.
#include "gps/sky.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "gps/nmea.h"
#include "gps/sentences.h"
#include "gps/tgps.h"
#include "support/receiver.h"
#include "support/recording.h"

namespace zentrav {
namespace {

using Bench = test::HandReceiver;

// Shorthand so the case tables stay readable: each test writes only a sentence body and
// nmeaSentence turns it into the sentence handed to the receiver.
std::string sent(const std::string& body) { return nmeaSentence(body); }

// An absent value prints as "-", so a satellite with no reported signal strength can't be mistaken
// for one that reported 0.
std::string show(const std::optional<int>& v) { return v ? std::to_string(*v) : "-"; }

// "GPS 7 36 used; GLONASS 1 -", "none" before any whole cycle.
std::string satellites(const Sky& sky) {
    // "none" comes only from satellitesSent being false. A sky that got a whole cycle listing no
    // satellites yields an empty string instead.
    if (!sky.satellitesSent) return "none";
    std::string out;
    // Satellites are joined with "; " in the sky's own order, so every expected string also checks
    // ordering. " used" is appended only for satellites in the fix.
    for (const Satellite& s : sky.satellites)
        out += (out.empty() ? "" : "; ") + std::string(gnssName(s.gnss)) + " " + std::to_string(s.svid) + " " +
               show(s.snr) + (s.used ? " used" : "");
    return out;
}

using test::recording;
using test::secondOf;

// Each row maps a talker, a sent number and a system ID to the expected system and satellite
// number, or to none. The offsets are read from the table: GP 33 gives SBAS 120 and GP 64 gives
// SBAS 151, so 87 is added. GL 65 gives GLONASS 1. GA 301 and GA 211 both give Galileo 1. GB 211
// gives BeiDou 11.
TEST(SatelliteNumbers, ByTalkerSystemIdAndRange) {
    const struct {
        Talker talker;
        int prn, systemId;
        std::optional<SatelliteId> id;
    } cases[] = {
        {Talker::GP, 1, 0, SatelliteId{Gnss::GPS, 1}},          {Talker::GP, 32, 0, SatelliteId{Gnss::GPS, 32}},
        {Talker::GP, 33, 0, SatelliteId{Gnss::SBAS, 120}},      {Talker::GP, 64, 0, SatelliteId{Gnss::SBAS, 151}},
        {Talker::GP, 152, 0, SatelliteId{Gnss::SBAS, 152}},     {Talker::GP, 158, 0, SatelliteId{Gnss::SBAS, 158}},
        {Talker::GP, 193, 0, SatelliteId{Gnss::QZSS, 1}},       {Talker::GP, 202, 0, SatelliteId{Gnss::QZSS, 10}},
        {Talker::GP, 0, 0, std::nullopt},                       {Talker::GP, 65, 0, std::nullopt},
        {Talker::GP, 159, 0, std::nullopt},                     {Talker::GP, 203, 0, std::nullopt},
        {Talker::GL, 65, 0, SatelliteId{Gnss::GLONASS, 1}},     {Talker::GL, 96, 0, SatelliteId{Gnss::GLONASS, 32}},
        {Talker::GL, 1, 0, std::nullopt},                       {Talker::GL, 97, 0, std::nullopt},
        {Talker::GA, 1, 0, SatelliteId{Gnss::Galileo, 1}},      {Talker::GA, 36, 0, SatelliteId{Gnss::Galileo, 36}},
        {Talker::GA, 37, 0, std::nullopt},                      {Talker::GA, 301, 0, SatelliteId{Gnss::Galileo, 1}},
        {Talker::GA, 211, 0, SatelliteId{Gnss::Galileo, 1}},    {Talker::GA, 246, 0, SatelliteId{Gnss::Galileo, 36}},
        {Talker::GB, 1, 0, SatelliteId{Gnss::BeiDou, 1}},      {Talker::GB, 63, 0, SatelliteId{Gnss::BeiDou, 63}},
        {Talker::GB, 64, 0, std::nullopt},                      {Talker::GB, 401, 0, SatelliteId{Gnss::BeiDou, 1}},
        {Talker::GB, 211, 0, SatelliteId{Gnss::BeiDou, 11}},    {Talker::GB, 237, 0, SatelliteId{Gnss::BeiDou, 37}},
        {Talker::GQ, 1, 0, SatelliteId{Gnss::QZSS, 1}},         {Talker::GQ, 10, 0, SatelliteId{Gnss::QZSS, 10}},
        {Talker::GQ, 194, 0, SatelliteId{Gnss::QZSS, 2}},       {Talker::GQ, 11, 0, std::nullopt},
        {Talker::GI, 14, 0, SatelliteId{Gnss::NavIC, 14}},      {Talker::GI, 15, 0, std::nullopt},
        // A GN talker by range, the shared 211-237 refused.
        {Talker::GN, 7, 0, SatelliteId{Gnss::GPS, 7}},          {Talker::GN, 80, 0, SatelliteId{Gnss::GLONASS, 16}},
        {Talker::GN, 336, 0, SatelliteId{Gnss::Galileo, 36}},   {Talker::GN, 437, 0, SatelliteId{Gnss::BeiDou, 37}},
        {Talker::GN, 210, 0, SatelliteId{Gnss::BeiDou, 10}},    {Talker::GN, 211, 0, std::nullopt},
        {Talker::GN, 237, 0, std::nullopt},                     {Talker::GN, 238, 0, SatelliteId{Gnss::Galileo, 28}},
        {Talker::GN, 246, 0, SatelliteId{Gnss::Galileo, 36}},   {Talker::GN, 247, 0, SatelliteId{Gnss::BeiDou, 47}},
        {Talker::GN, 264, 0, std::nullopt},                     {Talker::GN, 500, 0, std::nullopt},
        // A system ID decides over the talker.
        {Talker::GN, 7, 3, SatelliteId{Gnss::Galileo, 7}},      {Talker::GN, 7, 4, SatelliteId{Gnss::BeiDou, 7}},
        {Talker::GN, 72, 2, SatelliteId{Gnss::GLONASS, 8}},     {Talker::GN, 7, 2, std::nullopt},
        {Talker::GN, 3, 5, SatelliteId{Gnss::QZSS, 3}},         {Talker::GN, 3, 6, SatelliteId{Gnss::NavIC, 3}},
        {Talker::GN, 7, 9, std::nullopt},                       {Talker::Other, 7, 0, std::nullopt},
    };
    // On failure the message prints what satelliteOf actually returned, so a wrong system shows
    // beside the expected one.
    for (const auto& c : cases) {
        const auto id = satelliteOf(c.talker, c.prn, c.systemId);
        EXPECT_EQ(id, c.id) << "talker " << int(c.talker) << ", number " << c.prn << ", system ID " << c.systemId
                            << ": " << (id ? std::string(gnssName(id->gnss)) + " " + std::to_string(id->svid) : "none");
    }
    // Both the BD and GB prefixes must name BeiDou, while QZ is expected as Other.
    EXPECT_EQ(talkerOf("BDGSV"), Talker::GB);
    EXPECT_EQ(talkerOf("GBGSV"), Talker::GB);
    EXPECT_EQ(talkerOf("QZGSV"), Talker::Other);
}

// Messages of the GPS cycle: a cycle of three for satellites 1 to 9, another of three for 11 to 19.
const std::string kA1 = sent("GPGSV,3,1,09,01,10,010,31,02,10,010,32,03,10,010,33,04,10,010,34");
// Each cycle's total field is 09, split as 4 + 4 + 1 satellites over three messages. Cycle B
// differs from A only in its numbers (11 to 19), so a sky showing b proves B replaced A.
const std::string kA2 = sent("GPGSV,3,2,09,05,10,010,35,06,10,010,36,07,10,010,37,08,10,010,38");
const std::string kA3 = sent("GPGSV,3,3,09,09,10,010,39");
const std::string kB1 = sent("GPGSV,3,1,09,11,10,010,31,12,10,010,32,13,10,010,33,14,10,010,34");
const std::string kB2 = sent("GPGSV,3,2,09,15,10,010,35,16,10,010,36,17,10,010,37,18,10,010,38");
const std::string kB3 = sent("GPGSV,3,3,09,19,10,010,39");

// Only a complete, in-order run of messages 1..N with one total may replace the sky. Per the
// cases, a repeat of the message just taken is ignored rather than breaking the cycle. A message
// out of sequence, or one with another total, leaves the previous sky in place until a later whole
// cycle arrives.
TEST(GsvCycles, OnlyAWholeCycleReplacesTheSky) {
    const std::string a = "GPS 1 31; GPS 2 32; GPS 3 33; GPS 4 34; GPS 5 35; GPS 6 36; GPS 7 37; GPS 8 38; GPS 9 39";
    const std::string b = "GPS 11 31; GPS 12 32; GPS 13 33; GPS 14 34; GPS 15 35; GPS 16 36; GPS 17 37; GPS 18 38; GPS 19 39";
    const struct {
        const char* what;
        // Every case is played after one whole cycle A, so the expected sky is either a (B never
        // completed) or b.
        std::vector<std::string> messages;  // after a whole cycle A
        std::string sky;
    } cases[] = {
        {"the next whole cycle", {kB1, kB2, kB3}, b},
        {"half a cycle changes nothing", {kB1, kB2}, a},
        {"a middle message missing", {kB1, kB3}, a},
        {"the first message missing", {kB2, kB3}, a},
        {"a message repeated at once is taken once", {kB1, kB2, kB2, kB3}, b},
        {"the first message repeated", {kB1, kB1, kB2, kB3}, b},
        {"out of order", {kB1, kB3, kB2}, a},
        {"a cycle broken, then a whole one", {kB1, kB3, kA1, kA2, kA3}, a},
        {"a cycle broken, then the next whole", {kB2, kB3, kB1, kB2, kB3}, b},
        {"a message of another total breaks it",
         {kB1, sent("GPGSV,2,2,05,15,10,010,35"), kB2, kB3}, a},
        {"a cycle of one message", {sent("GPGSV,1,1,01,21,10,010,40")}, "GPS 21 40"},
    };
    // A fresh Bench for each case keeps a broken cycle from one case from leaking into the next.
    // The ASSERT pins the starting sky before the case's messages.
    for (const auto& c : cases) {
        Bench r;
        r.gps.receive(kA1 + kA2 + kA3);
        ASSERT_EQ(satellites(r.gps.sky()), a);
        for (const std::string& m : c.messages) r.gps.receive(m);
        EXPECT_EQ(satellites(r.gps.sky()), c.sky) << c.what;
    }
}

// The fix sentences of a second, without the sky's.
std::string fixAt(int second, bool withRmc = true) {
    char time[16];
    // The second goes into the time field, e.g. second 5 gives "120005.00", so each call is a
    // distinct fix time.
    std::snprintf(time, sizeof time, "1200%02d.00", second);
    // The GGA carries fix quality 1 and a satellite count of 08. That count is the 8 the words
    // report for a fix from GGA and RMC alone.
    std::string s = sent("GNGGA," + std::string(time) + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    // Passing false sends only the GGA, to check that a GGA by itself counts as a fix time.
    if (withRmc) s += sent("GNRMC," + std::string(time) + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    return s;
}

// GPS satellites 7 and 13 with SNR 36 and 30. The GLONASS one is sent as 65 and is expected to
// show as GLONASS 1.
const std::string kGps = sent("GPGSV,1,1,02,07,46,259,36,13,12,040,30");
const std::string kGlonass = sent("GLGSV,1,1,01,65,18,030,31");
// The trailing field is the system ID, 1 for the GPS list and 2 for the GLONASS list. Both come
// from a GN talker, so only that field tells the systems apart.
const std::string kGpsUsed = sent("GNGSA,A,3,07,13,,,,,,,,,,,1.2,0.7,1.0,1");
const std::string kGlonassUsed = sent("GNGSA,A,3,65,,,,,,,,,,,,1.2,0.7,1.0,2");

// GLONASS is last heard at fix 0 and kept through fixes 1 to 4. At fix 5 it is gone, while GPS,
// refreshed at fix 4, stays.
TEST(SkyAging, ASystemThatStopsSendingIsDroppedAfterFiveFixes) {
    Bench r;
    r.gps.receive(fixAt(0) + kGps + kGlonass + kGpsUsed + kGlonassUsed);
    ASSERT_EQ(satellites(r.gps.sky()), "GPS 7 36 used; GPS 13 30 used; GLONASS 1 31 used");
    // GLONASS falls silent: GPS goes on with its cycle and its GSA every second.
    for (int second = 1; second <= 4; ++second) {
        r.gps.receive(fixAt(second) + kGps + kGpsUsed);
        EXPECT_EQ(satellites(r.gps.sky()), "GPS 7 36 used; GPS 13 30 used; GLONASS 1 31 used")
            << "kept through " << second << " fixes";
    }
    // This fix carries no sky sentences at all. GPS survives because its last cycle was only one
    // fix ago.
    r.gps.receive(fixAt(5));
    EXPECT_EQ(satellites(r.gps.sky()), "GPS 7 36 used; GPS 13 30 used") << "gone at the fifth fix";
    // Dropping a system also takes its satellites out of the used count: 3 before, 2 after.
    EXPECT_EQ(r.gps.sky().used, 2) << "its satellites in the fix with it";
    // And back when it speaks again.
    r.gps.receive(kGlonass);
    EXPECT_EQ(satellites(r.gps.sky()), "GPS 7 36 used; GPS 13 30 used; GLONASS 1 31");
}

TEST(SkyAging, FixesAreDistinctTimes) {
    const struct {
        const char* what;
        std::string fixes;  // after the sky's last cycle
        bool kept;
    } cases[] = {
        {"four new times", fixAt(1) + fixAt(2) + fixAt(3) + fixAt(4), true},
        {"five new times", fixAt(1) + fixAt(2) + fixAt(3) + fixAt(4) + fixAt(5), false},
        {"GGA alone counts", fixAt(1, false) + fixAt(2, false) + fixAt(3, false) + fixAt(4, false) + fixAt(5, false),
         false},
        {"a time sent again is the same fix", fixAt(1) + fixAt(1) + fixAt(2) + fixAt(2) + fixAt(3) + fixAt(4) + fixAt(4),
         true},
        {"the same second with more decimals",
         fixAt(1) + fixAt(2) + fixAt(3) + fixAt(4) + sent("GNRMC,120004.000,A,,,,,,,230394,,,N"), true},
        {"empty times are no fixes",
         sent("GNGGA,,,,,,0,00,,,M,,M,,") + sent("GNGGA,,,,,,0,00,,,M,,M,,") + fixAt(1) + fixAt(2) + fixAt(3) + fixAt(4),
         true},
    };
    for (const auto& c : cases) {
        Bench r;
        r.gps.receive(fixAt(0) + kGps);
        r.gps.receive(c.fixes);
        EXPECT_EQ(satellites(r.gps.sky()), c.kept ? "GPS 7 36; GPS 13 30" : "none") << c.what;
    }
}

// One receiver gets the recording line by line. The other gets the whole text through arrive
// followed by an empty receive. Both must end on an equal sky, so the result can't depend on how
// the text is split.
TEST(SkyAging, ARecordingReadLineByLineShowsTheSkyOfOneRead) {
    const std::vector<std::string> lines = recording("sky-nmea410.nmea");
    ASSERT_GT(lines.size(), 200u);
    Bench byLine;
    Bench whole;
    std::string all;
    for (const std::string& line : lines) {
        byLine.gps.receive(line);
        all += line;
    }
    whole.gps.arrive(all);
    whole.gps.receive({});
    EXPECT_EQ(byLine.gps.sky(), whole.gps.sky());
    // The 42 matches the in-view count the words report for this recording.
    EXPECT_EQ(byLine.gps.sky().satellites.size(), 42u);
}

// Fourteen GPS satellites are in view over four messages, but one GSA holds at most twelve, as the
// first list shows. The two GSA share system ID 1 and the same fix, so their lists add up to 14.
TEST(SkyUsed, MoreThanTwelveOfOneSystemInARunOfGsa) {
    Bench r;
    std::string view = sent("GPGSV,4,1,14,01,40,100,40,02,40,100,40,03,40,100,40,04,40,100,40") +
                       sent("GPGSV,4,2,14,05,40,100,40,06,40,100,40,07,40,100,40,08,40,100,40") +
                       sent("GPGSV,4,3,14,09,40,100,40,10,40,100,40,11,40,100,40,12,40,100,40") +
                       sent("GPGSV,4,4,14,13,40,100,40,14,40,100,40");
    const std::string first = sent("GNGSA,A,3,01,02,03,04,05,06,07,08,09,10,11,12,0.9,0.5,0.8,1");
    const std::string rest = sent("GNGSA,A,3,13,14,,,,,,,,,,,0.9,0.5,0.8,1");
    r.gps.receive(fixAt(0) + view + first + rest);
    EXPECT_EQ(r.gps.sky().used, 14) << "two GSA of one system in one fix add up";
    // The next fix's list replaces it.
    r.gps.receive(fixAt(1) + sent("GNGSA,A,3,01,02,03,,,,,,,,,,1.9,1.0,1.6,1"));
    EXPECT_EQ(r.gps.sky().used, 3);
    EXPECT_TRUE(satellites(r.gps.sky()).starts_with("GPS 1 40 used; GPS 2 40 used; GPS 3 40 used; GPS 4 40;"))
        << satellites(r.gps.sky());
    // A receiver without fix times (no GGA or RMC) still replaces its single GSA each time.
    Bench untimed;
    untimed.gps.receive(view + sent("GPGSA,A,3,01,02,,,,,,,,,,,0.9,0.5,0.8"));
    untimed.gps.receive(sent("GPGSA,A,3,03,,,,,,,,,,,,0.9,0.5,0.8"));
    EXPECT_EQ(untimed.gps.sky().used, 1) << "a GSA of the same talker after another adds up only within a fix: "
                                          << satellites(untimed.gps.sky());
}

// The words separate an empty sky, satellites seen but too weak, and a fix. In the "coming up"
// case five are in view with SNR 40, empty, 00, empty and 22, so only 40 and 22 count as having
// signal. An empty or zero SNR does not count.
TEST(SkyWords, TellNoSkyFromAlmostThere) {
    const struct {
        const char* what;
        std::string read;
        const char* words;
    } cases[] = {
        {"nothing sent yet", "", "Sin fix"},
        {"no fix, nothing in view (indoors)", sent("GPGGA,120000.00,,,,,0,00,,,M,,M,,") + sent("GPGSV,1,1,00"),
         "0 sat en vista"},
        {"no fix, satellites coming up",
         sent("GPGGA,120000.00,,,,,0,00,,,M,,M,,") + sent("GPGSV,2,1,05,01,40,100,40,02,40,100,,03,40,100,00,04,40,100,") +
             sent("GPGSV,2,2,05,05,40,100,22"),
         "5 en vista, 2 con se\xf1"
         "al"},
        {"a 3D fix", fixAt(0) + kGps + kGlonass + sent("GNGSA,A,3,07,,,,,,,,,,,,1.6,0.9,1.3,1"),
         "3D \xb7 HDOP 0.9 \xb7 1/3 sat"},
        {"a 2D fix", fixAt(0) + kGps + sent("GPGSA,A,2,07,13,,,,,,,,,,,2.5,1.25,2.1"), "2D \xb7 HDOP 1.25 \xb7 2/2 sat"},
        {"a fix from GGA and RMC only", fixAt(0), "Fix \xb7 8 sat"},
        {"a fix without GSV", fixAt(0) + kGpsUsed, "3D \xb7 HDOP 0.7 \xb7 2 sat"},
        {"a fix lost (RMC says V)", fixAt(0) + kGps + sent("GNRMC,120001.00,V,,,,,,,230394,,,N"),
         "2 en vista, 2 con se\xf1"
         "al"},
    };
    // skyWords takes the receiver, not the sky, so GGA and RMC state such as the fix and its
    // satellite count can shape the words.
    for (const auto& c : cases) {
        Bench r;
        r.gps.receive(c.read);
        EXPECT_EQ(skyWords(r.gps), c.words) << c.what;
    }
}

// A whole second of a GPS + GLONASS + Galileo + BeiDou receiver in NMEA 4.10 form, in one read:
// RMC, VTG, GGA, four GSA, sixteen GSV on six signals, GST and GLL.
TEST(SkySecond, AMultiConstellationReceiverInOneRead) {
    const std::vector<std::string> lines = recording("sky-nmea410.nmea");
    // Seconds 0 to 2 of this recording have no fix, as TheColdStartOfTheRecording expects.
    const std::string second = secondOf(lines, 3);  // the first second with a fix
    // 25 sentences: RMC, VTG and GGA (3), four GSA, sixteen GSV, GST and GLL.
    ASSERT_EQ(std::count(second.begin(), second.end(), '$'), 25) << second;
    Bench r;
    r.gps.receive(second);
    const Sky& sky = r.gps.sky();
    EXPECT_EQ(r.gps.cTime, "09:30:13");
    EXPECT_EQ(sky.mode, 3);
    EXPECT_EQ(sky.pdop, 1.21);
    EXPECT_EQ(sky.hdop, 0.62);
    EXPECT_EQ(sky.vdop, 1.04);
    EXPECT_EQ(sky.course, 12.4);
    ASSERT_TRUE(sky.errors);
    // The three position errors come from the GST, which the older recording lacks.
    EXPECT_EQ(*sky.errors, (PositionErrors{1.4, 1.1, 2.3}));
    EXPECT_EQ(sky.used, 23);
    // Per system: how many in view and in the fix.
    std::map<std::string, std::pair<int, int>> systems;
    for (const Satellite& s : sky.satellites) {
        // The map sorts by name only to make the comparison order-free. The satellites' own order
        // is checked separately below.
        auto& [inView, inFix] = systems[gnssName(s.gnss)];
        ++inView;
        // used is a bool and adds 0 or 1. The totals, 23 in the fix and 42 in view, match sky.used
        // and the words.
        inFix += s.used;
    }
    EXPECT_EQ(systems, (std::map<std::string, std::pair<int, int>>{
                           {"GPS", {10, 8}}, {"SBAS", {2, 0}}, {"Galileo", {9, 5}}, {"BeiDou", {11, 5}}, {"GLONASS", {10, 5}}}));
    // Sorted by system in the sky's order, then by number.
    for (std::size_t k = 1; k < sky.satellites.size(); ++k) {
        const Satellite& a = sky.satellites[k - 1];
        const Satellite& b = sky.satellites[k];
        EXPECT_TRUE(a.gnss < b.gnss || (a.gnss == b.gnss && a.svid < b.svid)) << k;
    }
    // A satellite that isn't found returns a default Satellite, so the equality below fails rather
    // than reading past the list.
    auto find = [&sky](Gnss g, int svid) {
        for (const Satellite& s : sky.satellites)
            if (s.gnss == g && s.svid == svid) return s;
        return Satellite{};
    };
    // $GPGSV,3,1,12,02,67,312,45,... (L1) and $GPGSV,2,1,06,02,67,312,41,... (L2): the stronger.
    EXPECT_EQ(find(Gnss::GPS, 2), (Satellite{Gnss::GPS, 2, 2, 67, 312, 45, true}));
    // $GAGSV,3,1,09,...,24,58,045,41 (E1) and $GAGSV,2,1,05,...,24,58,045,46 (E5b).
    EXPECT_EQ(find(Gnss::Galileo, 24), (Satellite{Gnss::Galileo, 24, 24, 58, 45, 46, true}));
    // $GLGSV,3,2,10,74,07,245,,...: in view, not tracked.
    EXPECT_EQ(find(Gnss::GLONASS, 10), (Satellite{Gnss::GLONASS, 10, 74, 7, 245, std::nullopt, false}));
    // SBAS 136 is sent as 49, the same +87 shift as GP 33 to SBAS 120.
    EXPECT_EQ(find(Gnss::SBAS, 136), (Satellite{Gnss::SBAS, 136, 49, 41, 139, 36, false}));
    EXPECT_EQ(find(Gnss::BeiDou, 29), (Satellite{Gnss::BeiDou, 29, 29, 61, 330, 43, true}));
    EXPECT_EQ(skyWords(r.gps), "3D \xb7 HDOP 0.62 \xb7 23/42 sat");
}

TEST(SkySecond, TheColdStartOfTheRecording) {
    const std::vector<std::string> lines = recording("sky-nmea410.nmea");
    // Three seconds without a fix report all 42 in view, with the count having signal rising from
    // 10 to 18 to 27. Then the fix arrives.
    const char* words[] = {"42 en vista, 10 con se\xf1"
                           "al",
                           "42 en vista, 18 con se\xf1"
                           "al",
                           "42 en vista, 27 con se\xf1"
                           "al",
                           "3D \xb7 HDOP 0.62 \xb7 23/42 sat"};
    Bench r;
    for (int second = 0; second < 4; ++second) {
        r.gps.receive(secondOf(lines, second));
        EXPECT_EQ(skyWords(r.gps), words[second]) << "second " << second;
        // The mode stays 1 through the seconds without a fix and becomes 3 at second 3.
        EXPECT_EQ(r.gps.sky().mode, second < 3 ? 1 : 3) << second;
    }
}

// The older form: GP and GL talkers, two GNGSA without a system ID (GLONASS numbered 65-96).
TEST(SkySecond, AnOlderReceiver) {
    // GLONASS comes on its own talker with numbers 65 to 96 and no system ID, so each number alone
    // decides the satellite (65 gives GLONASS 1).
    const std::vector<std::string> lines = recording("sky-nmea40.nmea");
    Bench r;
    r.gps.receive(secondOf(lines, 0));
    EXPECT_EQ(r.gps.sky().mode, 2);
    EXPECT_EQ(satellites(r.gps.sky()),
              "GPS 2 44 used; GPS 5 26 used; GPS 10 47 used; GPS 12 39 used; GPS 15 37; GPS 18 45; GPS 23 22; GPS 24 43; "
              "GPS 25 46; GLONASS 1 31 used; GLONASS 2 42 used; GLONASS 3 42; GLONASS 8 25; GLONASS 11 45; GLONASS 12 35; "
              "GLONASS 17 36");
    // The VTG has speeds but no course, so course must stay absent rather than 0.
    EXPECT_FALSE(r.gps.sky().course) << "$GPVTG,,T,,M,0.021,N,0.039,K,A: standing, no course";
    EXPECT_FALSE(r.gps.sky().errors) << "no GST";
    r.gps.receive(secondOf(lines, 2));
    EXPECT_EQ(r.gps.sky().mode, 3);
    EXPECT_EQ(r.gps.sky().used, 11);
    // 11 used of 16 in view, the 9 GPS and 7 GLONASS listed above.
    EXPECT_EQ(skyWords(r.gps), "3D \xb7 HDOP 1.27 \xb7 11/16 sat");
}

}  // namespace
}  // namespace zentrav
