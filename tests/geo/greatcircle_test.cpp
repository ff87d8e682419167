// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/greatcircle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geo/locator.h"

namespace zentrav {
namespace {

TEST(GreatCircle, BearingAndDistance) {
    const struct {
        std::string from, to;
        double bearing, km;
    } cases[] = {
        {"JM19", "IN80", 284, 523},
        {"IN80", "JM19", 100, 523},
        {"JM19", "JM29", 89, 172},
        {"JM19", "JM18", 180, 111},      // same longitude, destination south
        {"JM19", "JM10", 180, 1000},
        {"JM19JK", "JN19JA", 0, 1065},   // same longitude, destination north
        {"JM19JK", "JM19AF", 251, 69},   // course 250.483: 250.5, then 251
        {"JM19JK", "JN19IA", 360, 1065}, // course 359.67: 359.7, then 360, which stays
        {"JM19JK", "JM19JK", 0, 0},      // same place: same longitude, not south
        // Blank on either side: nothing is computed.
        {"", "JM19", 0, 0},
        {"JM19", "", 0, 0},
        {"      ", "JM19", 0, 0},
        {"JM19", "\t", 0, 0},
        // Case and surrounding blanks do not matter.
        {" jm19", "in80", 284, 523},
        {"jm19  ", " IN80 ", 284, 523},
    };
    for (const auto& c : cases) {
        const Number bearing = RUMBO(c.from, c.to);
        const Number km = DIST(c.from, c.to);
        EXPECT_EQ(bearing.value(), c.bearing) << "'" << c.from << "' to '" << c.to << "'";
        EXPECT_EQ(km.value(), c.km) << "'" << c.from << "' to '" << c.to << "'";
        EXPECT_TRUE(bearing.isWhole() && km.isWhole()) << "'" << c.from << "' to '" << c.to << "'";
    }
}

// Short locators stand for the centre of subsquare LL, and of square 55 for a field alone.
TEST(GreatCircle, ShortLocatorsAreCompleted) {
    const struct {
        std::string from, to, fromFull, toFull;
    } cases[] = {
        {"JM19", "IN80", "JM19LL", "IN80LL"},
        {"jm", "IO", "JM55LL", "IO55LL"},
        {"RR", "aa00", "RR55LL", "AA00LL"},
        {"JM19JK", "kp", "JM19JK", "KP55LL"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RUMBO(c.from, c.to).value(), RUMBO(c.fromFull, c.toFull).value()) << c.from << " " << c.to;
        EXPECT_EQ(DIST(c.from, c.to).value(), DIST(c.fromFull, c.toFull).value()) << c.from << " " << c.to;
    }
}

// Rounding can put the cosine of the central angle of two identical locators just above 1; there
// the distance must still be 0, at every latitude and on both sides of the prime meridian.
TEST(GreatCircle, IdenticalLocatorsAreZeroApartAtEveryLatitude) {
    for (const char* lon : {"AA0", "JK5", "RX9"})
        for (char field = 'A'; field <= 'S'; ++field)
            for (char square = '0'; square <= '9'; ++square)
                for (char sub = 'A'; sub <= 'X'; ++sub) {
                    const std::string locator = {lon[0], field, lon[2], square, lon[1], sub};
                    EXPECT_EQ(DIST(locator, locator).value(), 0) << locator;
                    EXPECT_EQ(RUMBO(locator, locator).value(), 0) << locator;
                }
}

TEST(GreatCircle, LongPathIsTheOppositeDirectionAndTheRestOfTheRound) {
    const struct {
        double bearing, opposite;
    } cases[] = {{284, 104}, {100, 280}, {180, 0}, {360, 180}, {0, 180}, {179, 359}};
    for (const auto& c : cases) {
        const Number opposite = longPathBearing(Number::whole(c.bearing));
        EXPECT_EQ(opposite.value(), c.opposite) << c.bearing;
        EXPECT_TRUE(opposite.isWhole()) << c.bearing;
    }
    EXPECT_EQ(STR(longPathDistance(Number::whole(523))), "     39477");
    EXPECT_EQ(STR(longPathDistance(Number::whole(0))), "     40000");
}

// Steps between positions on DIST's sphere: a minute of arc is 1.852 km, so one degree of a
// meridian is 111.12 km and half the round 20001.6 km; a metre stays a metre.
TEST(GreatCircle, StepsBetweenPositions) {
    const struct {
        const char* name;
        double lat1, lon1, lat2, lon2, km, tolerance;
    } cases[] = {
        {"one degree north", 39, 2, 40, 2, 111.12, 1e-9},
        {"one degree of the equator", 0, -0.5, 0, 0.5, 111.12, 1e-9},
        {"half the round", 0, 0, 0, 180, 20001.6, 1e-6},
        {"pole to pole", -90, 0, 90, 0, 20001.6, 1e-6},
        {"one metre north", 39.4375, 2.79, 39.4375 + 1 / 111120.0, 2.79, 0.001, 1e-12},
        {"one metre east at 60 degrees", 60, 2, 60, 2 + 2 / 111120.0, 0.001, 1e-9},
        {"same place", 39.4375, 2.79, 39.4375, 2.79, 0, 0},
        {"across the antimeridian", 10, 179.5, 10, -179.5, 111.12 * std::cos(10 * std::acos(-1.0) / 180), 0.01},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(stepKm(c.lat1, c.lon1, c.lat2, c.lon2), c.km, c.tolerance) << c.name;
        EXPECT_NEAR(stepKm(c.lat2, c.lon2, c.lat1, c.lon1), c.km, c.tolerance) << c.name << ", reversed";
    }
    // The same sphere as DIST: the centres of two locators give DIST's whole kilometres.
    EXPECT_EQ(std::round(stepKm(QRA2LAT("JM19LL"), QRA2LON("JM19LL"), QRA2LAT("IN80LL"), QRA2LON("IN80LL"))),
              DIST("JM19", "IN80").value());
    EXPECT_EQ(std::round(stepKm(QRA2LAT("JM19JK"), QRA2LON("JM19JK"), QRA2LAT("JN19JA"), QRA2LON("JN19JA"))),
              DIST("JM19JK", "JN19JA").value());
}

TEST(GreatCircle, TrigonometricPrimitives) {
    const double pi = std::acos(-1.0);
    const struct {
        const char* name;
        Number (*f)(const Number&);
        double x, expected;
    } cases[] = {
        {"SIN", SIN, 0, 0},
        {"SIN", SIN, pi / 2, 1},
        {"COS", COS, 0, 1},
        {"COS", COS, pi, -1},
        {"ACOS", ACOS, 1, 0},
        {"ACOS", ACOS, -1, pi},
        {"ACOS", ACOS, 0.5, std::acos(0.5)},
        // Limited to -1..1: just outside gives the edge, never "not a number".
        {"ACOS", ACOS, 1.0000000000000002, 0},
        {"ACOS", ACOS, -1.0000000000000002, pi},
        {"ACOS", ACOS, 2, 0},
        {"ACOS", ACOS, -7, pi},
    };
    setDecimalsSetting(2);
    for (const auto& c : cases) {
        const Number r = c.f(Number::computed(c.x));
        EXPECT_EQ(r.value(), c.expected) << c.name << "(" << c.x << ")";
        EXPECT_FALSE(r.isWhole()) << c.name << "(" << c.x << ")";
        EXPECT_EQ(r.decimals(), 2) << "computed doubles carry the decimals setting: " << c.name;
    }
}

}  // namespace
}  // namespace zentrav
