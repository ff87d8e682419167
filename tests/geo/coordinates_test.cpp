// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geo/ellipsoid.h"
#include "geo/extlocator.h"

namespace zentrav {
namespace {

constexpr double kExact = 1e-12;

struct ReadCase {
    const char* text;
    PositionForm form;
    double lat, lon, tolerance;
};

void expectRead(const ReadCase& c) {
    const PositionReading r = readPosition(c.text);
    ASSERT_TRUE(r.position) << c.text << ": " << r.error;
    EXPECT_EQ(r.form, c.form) << c.text;
    EXPECT_NEAR(r.position->lat, c.lat, c.tolerance) << c.text;
    EXPECT_NEAR(r.position->lon, c.lon, c.tolerance) << c.text;
}

// Texts of every form, with the values published for them (GeographicLib's manual pages and
// documentation, the public UTM and MGRS examples of the Eiffel Tower, the CN Tower and the
// Washington Monument) or worked out by hand from the degrees, minutes and seconds written.
TEST(Coordinates, ReadsEveryForm) {
    const double eiffelLat = 48 + 51 / 60.0 + 29.6 / 3600, eiffelLon = 2 + 17 / 60.0 + 40.2 / 3600;
    const double jfkLat = 40 + 38 / 60.0 + 23 / 3600.0, jfkLon = -(73 + 46 / 60.0 + 44 / 3600.0);
    const ReadCase cases[] = {
        // Angles.
        {"40:38:23N 073:46:44W", PositionForm::Angles, jfkLat, jfkLon, kExact},
        {"40:38:23N, 073:46:44W", PositionForm::Angles, jfkLat, jfkLon, kExact},
        {"E44d24 N33d20", PositionForm::Angles, 33 + 20 / 60.0, 44.4, kExact},
        {"48\xC2\xB0" "51\xE2\x80\xB2" "29.6\xE2\x80\xB3N 2\xC2\xB0" "17\xE2\x80\xB2" "40.2\xE2\x80\xB3" "E",
         PositionForm::Angles, eiffelLat, eiffelLon, kExact},  // 48°51′29.6″N 2°17′40.2″E
        {"48\xC2\xB0" "51'29.6\"N 2\xC2\xB0" "17'40.2\"E", PositionForm::Angles, eiffelLat, eiffelLon, kExact},
        {"48\xB0" "51'29.6\"N 2\xB0" "17'40.2\"E", PositionForm::Angles, eiffelLat, eiffelLon, kExact},  // Latin-1
        {"48.8584\xC2\xB0 N, 2.2945\xC2\xB0 E", PositionForm::Angles, 48.8584, 2.2945, kExact},
        {"N 48\xC2\xB0 51.502 E 002\xC2\xB0 17.669", PositionForm::Angles, 48 + 51.502 / 60, 2 + 17.669 / 60, kExact},
        {"48 51 24 N, 2 21 3 E", PositionForm::Angles, 48 + 51 / 60.0 + 24 / 3600.0, 2 + 21 / 60.0 + 3 / 3600.0,
         kExact},
        {"48 51 24 N 2 21 3 E", PositionForm::Angles, 48 + 51 / 60.0 + 24 / 3600.0, 2 + 21 / 60.0 + 3 / 3600.0,
         kExact},  // the letters show where the second angle begins
        {"39d26m15s 2d47m30s", PositionForm::Angles, 39.4375, 2.7916666666666665, kExact},
        {"39d26m15sS 2d47m30sW", PositionForm::Angles, -39.4375, -2.7916666666666665, kExact},
        {"39.5s 2.3w", PositionForm::Angles, -39.5, -2.3, kExact},
        {"2.3E 39.5N", PositionForm::Angles, 39.5, 2.3, kExact},
        {"\xE2\x88\x92" "33.8688 151.2093", PositionForm::Angles, -33.8688, 151.2093, kExact},  // U+2212
        {"-33.8688,151.2093", PositionForm::Angles, -33.8688, 151.2093, kExact},
        {"  48.5\xC2\xA0N\xC2\xA0 2.3\xC2\xA0" "E\t", PositionForm::Angles, 48.5, 2.3, kExact},  // no-break spaces
        {"N 48.5 2.3", PositionForm::Angles, 48.5, 2.3, kExact},   // a polar letter, but small numbers
        {"S 33.9 151.2", PositionForm::Angles, -33.9, 151.2, kExact},
        {"1e-12 113.09566209785774", PositionForm::Angles, 1e-12, 113.09566209785774, 1e-20},
        {"4.5E1 -7.5e+1", PositionForm::Angles, 45, -75, kExact},  // exponents, not east
        {"0 180", PositionForm::Angles, 0, -180, 0},
        {"0 360", PositionForm::Angles, 0, 0, 0},
        {"90 -180", PositionForm::Angles, 90, -180, 0},
        // Locators: the centre of the smallest square.
        {"JN18du", PositionForm::Locator, 48 + 20 / 24.0 + 1 / 48.0, 2 + 3 / 12.0 + 1 / 24.0, kExact},
        {"jn18du46wq", PositionForm::Locator, 48 + 20 / 24.0 + 6 / 240.0 + 16 / 5760.0 + 1 / 11520.0,
         2 + 3 / 12.0 + 4 / 120.0 + 22 / 2880.0 + 1 / 5760.0, kExact},
        {" JM ", PositionForm::Locator, 35, 10, kExact},
        {"JS00AA", PositionForm::Locator, 90, 0.041666666666666664, kExact},  // the pole's own field
        {"JS", PositionForm::Locator, 90, 10, kExact},
        // UTM and UPS (values of GeoConvert; the CN Tower's published UTM is truncated to the metre).
        {"31N 448251 5411932", PositionForm::Utm, 48.85819383792175, 2.29448924523015, 1e-12},
        {"31u 448251 5411932", PositionForm::Utm, 48.85819383792175, 2.29448924523015, 1e-12},
        {"31 N 0448251 5411932", PositionForm::Utm, 48.85819383792175, 2.29448924523015, 1e-12},
        {"17T 630084 4833438", PositionForm::Utm, 43 + 38 / 60.0 + 33.24 / 3600, -(79 + 23 / 60.0 + 13.7 / 3600), 2e-5},
        {"56H 334369 6250948", PositionForm::Utm, -33.86880317108101, 151.20930389403586, 1e-12},
        {"56S 334369 6250948", PositionForm::Utm, -33.86880317108101, 151.20930389403586, 1e-12},
        {"N 2426774 1530126", PositionForm::Utm, 84.28723290576, 42.24802952490, 1e-10},
        // MGRS: the centre of the square named (GeoConvert's manual: 33.33424 44.40363).
        {"38SMB4488", PositionForm::Mgrs, 33.33424, 44.40363, 5e-6},
        {"38smb4488", PositionForm::Mgrs, 33.33423508461097, 44.40362784783868, 1e-12},
        {"18S UJ 23371 06519", PositionForm::Mgrs, 38.88980511631738, -77.03653728209154, 1e-12},
        {"ZGC2677330125", PositionForm::Mgrs, 84.28723260069917, 42.24796577223275, 1e-12},
    };
    for (const ReadCase& c : cases) expectRead(c);
}

// GeographicLib's own examples of equivalent texts: every latitude below is -20.51125 and every
// longitude 4.0025, in any pairing.
TEST(Coordinates, ReadsTheEquivalentTextsOfTheAngleReader) {
    const char* lats[] = {"20d30'40.5\"S", "-20\xC2\xB0" "30'40.5", "-20d30.675", "N-20d30'40.5\"", "-20:30:40.5",
                          "-20.51125"};
    const char* lons[] = {"4d0'9", "4d9\"", "4d9''", "4:0:9", "004:00:09", "4.0025", "4.0025d", "4d0.15", "04:.15"};
    for (const char* lat : lats)
        for (const char* lon : lons)
            expectRead({(std::string(lat) + " " + lon).c_str(), PositionForm::Angles, -20.51125, 4.0025, kExact});
}

TEST(Coordinates, RefusesWithAReason) {
    const struct {
        const char* text;
        const char* reason;  // a part of it
    } cases[] = {
        {"", "empty text"},
        {" \t ", "empty text"},
        {"48.5", "one angle only"},
        {"48.5 2.3 7", "more than two angles"},
        {"48 51 24 2 21 3 E", "more than two angles"},  // one letter shows no place between the angles
        {"48.5, 2.3, 7", "more than one comma"},
        {"48.5,", "no angle on one side of the comma"},
        {"91 0", "Latitude 91d not in [-90d, 90d]"},
        {"0 600", "longitude 600 is outside -180 to 360"},
        {"0 -181", "longitude -181 is outside -180 to 360"},
        {"48N 2N", "Both 48N and 2N interpreted as latitudes"},
        {"4:60 2", "Minutes 60 not in range"},
        {"48.5 x2", "unexpected character 'x'"},
        {"48.5 2.3\xE2\x80\xB0", "unexpected character '\xE2\x80\xB0'"},  // per mille
        {"48.5 \x01" "2", "unexpected character '\\x01'"},
        {"48.5 2.3\xFF", "unexpected character '\\xFF'"},
        {"N S 48 2", "two hemisphere letters in one angle"},
        {"48.5N E", "a hemisphere letter without an angle"},
        {"1e5d30 2", "an exponent is only for an angle in decimal degrees"},
        // Shapes the angle reader is never handed (GeographicLib 2.1 reads beyond the string of the
        // first, found by fuzzing).
        {"48\xE2\x80\x9C  48 51 24 \xE2\x80\xAFN,   13 E2.", "a number after the seconds"},
        {"4\"4:5:6, 2", "a number after the seconds"},
        {"4d5:6, 2", "colons and unit marks in one angle"},
        {"4:5d, 2", "colons and unit marks in one angle"},
        {"1:2:3:4 5", "more numbers in an angle than degrees, minutes and seconds"},
        {"4d-5 2", "a sign inside an angle"},
        {"4: 5 2", "a colon without a number after it"},
        {":4 5", "a colon without a number before it"},
        {"d4 5", "a unit mark without a number before it"},
        {"4'30d, 2", "unit marks out of order"},
        {"48N51, 2", "a number after the hemisphere letter of an angle"},
        {"1e400 2", "number out of range: '1e400'"},
        {"JN18DY", "not a locator: character 6 of a locator is A to X"},
        {"JN18D", "not a locator: a locator has 2, 4, 6, 8 or 10 characters, not 5"},
        {"JT", "not a locator: character 2 of a locator is A to S"},
        {"31T 448251 5411932", "northing 5411932 lies in latitude band U, not T"},
        {"31I 448251 5411932", "no hemisphere or latitude band 'I'"},
        {"0N 448251 5411932", "zone 0 is no UTM zone"},
        {"61N 448251 5411932", "Zone 61 not in range"},
        {"31N 2448251 5411932", "Easting 2448.25km not in UTM range"},
        {"N 24267 15301", "not in UPS range"},
        {"38SMB44889", "Not an even number of digits"},
        {"38SMI4488", "Row letter I not in UTM set"},
    };
    for (const auto& c : cases) {
        const PositionReading r = readPosition(c.text);
        EXPECT_FALSE(r.position) << c.text;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.text << ": " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << c.text;
    }
}

TEST(Coordinates, FormsOfPublishedPositions) {
    // The CN Tower, 43 38 33.24 N 79 23 13.7 W: UTM 17T 630084 4833438 as published (truncated).
    const PositionForms cn = formsOf({43 + 38 / 60.0 + 33.24 / 3600, -(79 + 23 / 60.0 + 13.7 / 3600)});
    EXPECT_EQ(cn.utm.zone, 17);
    EXPECT_TRUE(cn.utm.north);
    EXPECT_EQ(std::floor(cn.utm.easting), 630084);
    EXPECT_EQ(std::floor(cn.utm.northing), 4833438);
    EXPECT_EQ(cn.mgrs, "17TPJ3008433438");
    // The Eiffel Tower, 48 51 29.6 N 2 17 40.2 E (GeoConvert: 31n 448252 5411935, 31UDQ4825111935).
    const PositionForms eiffel = formsOf({48 + 51 / 60.0 + 29.6 / 3600, 2 + 17 / 60.0 + 40.2 / 3600});
    EXPECT_EQ(eiffel.utmText, "31N 448252 5411935");
    EXPECT_EQ(eiffel.mgrs, "31UDQ4825111935");
    EXPECT_EQ(eiffel.dms, "48\xB0" "51'29.6\"N 002\xB0" "17'40.2\"E");  // to 0.0001", zeros trimmed
    EXPECT_EQ(eiffel.locator6, "JN18DU");
    // GeoConvert's manual: E44d24 N33d20 to 1 km is 38SMB4488.
    const PositionForms baghdad = formsOf({33 + 20 / 60.0, 44.4});
    EXPECT_EQ(baghdad.mgrs.substr(0, 7) + baghdad.mgrs.substr(10, 2), "38SMB4488") << baghdad.mgrs;
    // GeographicLib's example angles.
    EXPECT_EQ(formsOf({-20.51125, 4.0025}).dms, "20\xB0" "30'40.5\"S 004\xB0" "00'09\"E");
    EXPECT_EQ(formsOf({0.1, -0.00001}).dms, "00\xB0" "06'00\"N 000\xB0" "00'00.036\"W");
    EXPECT_EQ(formsOf({-89.9999999, 179.99999999}).dms, "89\xB0" "59'59.9996\"S 180\xB0" "00'00\"E");
    // W1AW (FN31pr), its extension worked out by hand.
    const PositionForms w1aw = formsOf({41.714775, -72.727260});
    EXPECT_EQ(w1aw.locator6 + " " + w1aw.locator8 + " " + w1aw.locator10, "FN31PR FN31PR21 FN31PR21RN");
    // The poles are UPS: 2000 km false easting and northing.
    const PositionForms north = formsOf({90, 0});
    EXPECT_EQ(north.utmText, "N 2000000 2000000");
    EXPECT_EQ(north.utm.zone, 0);
    EXPECT_EQ(north.mgrs, "ZAH0000000000");
    const PositionForms south = formsOf({-90, 0});
    EXPECT_EQ(south.utmText, "S 2000000 2000000");
    EXPECT_EQ(south.mgrs, "BAN0000000000");
}

// Every form written reads back to the position, within what the form keeps: 0.005" for the
// degrees-minutes-seconds, half a metre each way for UTM, a metre square for MGRS, half a step for
// the ten-character locator. Over the earth, UPS included, and on zone edges.
TEST(Coordinates, EveryFormReadsBack) {
    std::vector<GeoPoint> points;
    for (double lat = -89.9; lat < 90; lat += 7.3)
        for (double lon = -179.9; lon < 180; lon += 11.7) points.push_back({lat, lon});
    for (const GeoPoint p : {GeoPoint{60.5, 3.0}, GeoPoint{60.5, 2.9999999}, GeoPoint{78, 9}, GeoPoint{83.99, 20},
                             GeoPoint{84.01, 20}, GeoPoint{-80.01, -50}, GeoPoint{0, 0}, GeoPoint{-0.00001, 179.99999},
                             GeoPoint{90, 0}, GeoPoint{-90, 0}})
        points.push_back(p);
    for (const GeoPoint& p : points) {
        const PositionForms f = formsOf(p);
        const struct {
            std::string text;
            PositionForm form;
            double metres;
        } written[] = {
            {f.dms, PositionForm::Angles, 0.3},
            {f.utmText, PositionForm::Utm, 0.72},  // half a grid metre each way; UPS scales 0.994
            {f.mgrs, PositionForm::Mgrs, 0.72},
        };
        for (const auto& w : written) {
            const PositionReading r = readPosition(w.text);
            ASSERT_TRUE(r.position) << w.text << ": " << r.error;
            EXPECT_EQ(r.form, w.form) << w.text;
            EXPECT_LT(ellipsoidPath(p, *r.position).distanceM, w.metres) << w.text << " of " << p.lat << " " << p.lon;
        }
        const PositionReading locator = readPosition(f.locator10);
        ASSERT_TRUE(locator.position) << f.locator10;
        EXPECT_LE(std::fabs(locator.position->lat - p.lat), 1 / 11520.0 + 1e-9) << f.locator10;
        EXPECT_LE(std::fabs(locator.position->lon - p.lon), 1 / 5760.0 + 1e-9) << f.locator10;
    }
}

}  // namespace
}  // namespace zentrav
