// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/extlocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geo/locator.h"

namespace zentrav {
namespace {

// Expected locators worked out by hand with exact fractions (the position less the south-west
// corner, divided by each step in turn), independently of this code. The six-character prefixes
// of W1AW (ARRL headquarters, FN31pr) and the Eiffel Tower (JN18du) are the published ones.
TEST(ExtLocator, LocatorsOfEightAndTenCharacters) {
    const struct {
        const char* name;
        double lat, lon;
        const char* ten;
    } cases[] = {
        {"W1AW", 41.714775, -72.727260, "FN31PR21RN"},
        {"Eiffel Tower 48 51 29.5 N 2 17 40.2 E", 48 + 51 / 60.0 + 29.5 / 3600, 2 + 17 / 60.0 + 40.2 / 3600,
         "JN18DU55IX"},
        {"CN Tower 43 38 33.24 N 79 23 13.7 W", 43 + 38 / 60.0 + 33.24 / 3600, -(79 + 23 / 60.0 + 13.7 / 3600),
         "FN03HP34NF"},
        {"JFK 40 38 23 N 73 46 44 W", 40 + 38 / 60.0 + 23 / 3600.0, -(73 + 46 / 60.0 + 44 / 3600.0), "FN30CP63MM"},
        {"Sydney", -33.8688, 151.2093, "QF56OD51CL"},
        {"Greenwich, just west", 51.4769, -0.0005, "IO91XL94WK"},
        {"origin", 0, 0, "JJ00AA00AA"},
        {"south-west corner of the world", -90, -180, "AA00AA00AA"},
        // The centre of a subsquare is the corner of four extended squares, and a point on an edge
        // belongs to the square north and east of it, though the centre comes out of its sums a
        // few units in the last place west of that edge.
        {"centre of JN18DU", 48.854166666666664, 2.2916666666666665, "JN18DU55AA"},
        {"centre of JM19JK", QRA2LAT("JM19JK"), QRA2LON("JM19JK"), "JM19JK55AA"},
        // The antimeridian is counted from -180, in field A, never in a field S.
        {"antimeridian", 0, 180, "AJ00AA00AA"},
        {"antimeridian as truncation counts it", 45.5, 179.99999999999997, "AN05AM00AA"},
        {"north pole", 90, 0, "JS00AA00AA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(locatorOf(c.lat, c.lon, 10), c.ten) << c.name;
        EXPECT_EQ(locatorOf(c.lat, c.lon, 8), std::string(c.ten, 8)) << c.name;
        EXPECT_EQ(locatorOf(c.lat, c.lon, 4), std::string(c.ten, 4)) << c.name;
    }
}

// Latitudes and longitudes spread over the earth, and one and two units in the last place either
// side of edges of subsquares and extended squares, where CALLOC's truncation decides.
std::vector<double> sweep(double from, double to, double step, double edgeStep, int edgesApart) {
    constexpr int kEdges = 40;
    std::vector<double> values;
    for (double x = from; x < to; x += step) values.push_back(x);
    for (int k = 1; k <= kEdges; ++k) {
        const double edge = from + k * edgesApart * edgeStep;
        if (edge >= to) break;
        values.push_back(edge);
        for (double up = edge, down = edge, n = 0; n < 2; ++n) {
            up = std::nextafter(up, 1000.0);
            down = std::nextafter(down, -1000.0);
            values.push_back(up);
            values.push_back(down);
        }
    }
    return values;
}

// Six characters are CALLOC's, bit for bit; four are its first four; eight and ten begin with its
// six and name the square the position lies in (its centre within half a step of the position).
TEST(ExtLocator, SixCharactersAreCallocAndTheExtensionContinuesIt) {
    const std::vector<double> lats = sweep(-90, 90, 0.37, 1 / 24.0, 97);
    const std::vector<double> lons = sweep(-180, 180, 0.53, 1 / 120.0, 1031);
    int failures = 0;
    const auto fail = [&](const std::string& what, double lat, double lon) {
        ADD_FAILURE() << what << " at " << lat << " " << lon;
        return ++failures > 10;
    };
    for (const double lat : lats)
        for (const double lon : lons) {
            const std::string six = CALLOC(lat, lon);
            const std::string ten = locatorOf(lat, lon, 10);
            if (locatorOf(lat, lon, 6) != six && fail("6 " + locatorOf(lat, lon, 6) + " " + six, lat, lon)) return;
            if (locatorOf(lat, lon, 4) != six.substr(0, 4) && fail("4", lat, lon)) return;
            if (ten.substr(0, 6) != six && fail("10 " + ten + " " + six, lat, lon)) return;
            if (locatorOf(lat, lon, 8) != ten.substr(0, 8) && fail("8 " + ten, lat, lon)) return;
            const std::optional<GeoPoint> centre = locatorCentre(ten);
            if (!centre) {
                if (fail("not a locator: " + ten, lat, lon)) return;
                continue;
            }
            const double halfLatStep = 1 / 11520.0 + 1e-9, halfLonStep = 1 / 5760.0 + 1e-9;
            if ((std::fabs(centre->lat - lat) > halfLatStep || std::fabs(centre->lon - lon) > halfLonStep) &&
                fail("far from the centre of " + ten, lat, lon))
                return;
        }
}

TEST(ExtLocator, CentreOfTheSmallestSquare) {
    const struct {
        const char* locator;
        double lat, lon;
    } cases[] = {
        // By hand: edge + (count + 1/2) steps.
        {"JM", 35, 10},
        {"jm19", 39.5, 3},
        {" IN80 ", 40.5, -3},
        {"JN18DU46", 48 + 20 / 24.0 + 6 / 240.0 + 1 / 480.0, 2 + 3 / 12.0 + 4 / 120.0 + 1 / 240.0},
        {"JN18du46wq", 48 + 20 / 24.0 + 6 / 240.0 + 16 / 5760.0 + 1 / 11520.0,
         2 + 3 / 12.0 + 4 / 120.0 + 22 / 2880.0 + 1 / 5760.0},
        {"AA00AA00AA", -90 + 1 / 11520.0, -180 + 1 / 5760.0},
        {"RR99XX99XX", 90 - 1 / 11520.0, 180 - 1 / 5760.0},
    };
    for (const auto& c : cases) {
        const std::optional<GeoPoint> centre = locatorCentre(c.locator);
        ASSERT_TRUE(centre) << c.locator;
        EXPECT_DOUBLE_EQ(centre->lat, c.lat) << c.locator;
        EXPECT_DOUBLE_EQ(centre->lon, c.lon) << c.locator;
    }
}

// True when x is the double nearest to n / d (n and d whole numbers): the remainder x * d - n,
// exact through one fused multiply-add, is at most half a unit in the last place of x times d.
bool nearestTo(double x, double n, double d) {
    const double ulp = std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x);
    return std::fabs(std::fma(x, d, -n)) <= ulp / 2 * d;
}

// Six characters, in either case, give the centre of the subsquare as the double nearest to it:
// every square of every field, with corner and middle subsquares. QRA2LAT and QRA2LON, which sum
// in the program's order, come within a unit or two in the last place of it.
TEST(ExtLocator, SixCharactersGiveTheNearestDoubleToTheCentre) {
    for (char f1 = 'A'; f1 <= 'R'; ++f1)
        for (char f2 = 'A'; f2 <= 'S'; ++f2)
            for (char s1 = '0'; s1 <= '9'; ++s1)
                for (char s2 = '0'; s2 <= '9'; ++s2)
                    for (const char* sub : {"AA", "LM", "XX", "ax"}) {
                        const std::string typed = {f1, f2, s1, s2, sub[0], sub[1]};
                        std::string upper = typed;
                        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                        const std::optional<GeoPoint> centre = locatorCentre(typed);
                        ASSERT_TRUE(centre) << typed;
                        // In 48ths of a degree of latitude and 24ths of longitude from the corner of the earth.
                        const double lat48 = -90 * 48 + 480 * (f2 - 'A') + 48 * (s2 - '0') + 2 * (upper[5] - 'A') + 1;
                        const double lon24 = -180 * 24 + 480 * (f1 - 'A') + 48 * (s1 - '0') + 2 * (upper[4] - 'A') + 1;
                        ASSERT_TRUE(nearestTo(centre->lat, lat48, 48)) << typed << " " << centre->lat;
                        ASSERT_TRUE(nearestTo(centre->lon, lon24, 24)) << typed << " " << centre->lon;
                        ASSERT_NEAR(centre->lat, QRA2LAT(upper), 1e-13) << typed;
                        ASSERT_NEAR(centre->lon, QRA2LON(upper), 1e-13) << typed;
                    }
}

// Centres with a finite binary fraction come out exactly, whatever the length; the others as the
// double nearest to them (JM19JK's longitude, 2 + 19/24).
TEST(ExtLocator, CentresComeOutExactly) {
    const struct {
        const char* locator;
        double lat, lon;
    } cases[] = {
        {"IO91WM", 51.520833333333333, -0.125},  // QRA2LON gives -0.12500000000000008
        {"JM19JK", 39.4375, 2.7916666666666667},
        {"JJ00BB", 0.0625, 0.125},
        {"AA00BA", -89.979166666666667, -179.875},
        {"IJ90TB", 0.0625, -0.375},
        {"JN18DU46", 48.860416666666667, 2.2875},
        {"RR99XX99XX", 89.999913194444444, 179.99982638888889},
    };
    for (const auto& c : cases) {
        const std::optional<GeoPoint> centre = locatorCentre(c.locator);
        ASSERT_TRUE(centre) << c.locator;
        EXPECT_EQ(centre->lat, c.lat) << c.locator;
        EXPECT_EQ(centre->lon, c.lon) << c.locator;
    }
}

// The centre of every extended square and subsquare of one subsquare converts back to it.
TEST(ExtLocator, CentreConvertsBackToItsLocator) {
    for (char d1 = '0'; d1 <= '9'; ++d1)
        for (char d2 = '0'; d2 <= '9'; ++d2) {
            const std::string eight = std::string("JN18DU") + d1 + d2;
            const GeoPoint c8 = *locatorCentre(eight);
            EXPECT_EQ(locatorOf(c8.lat, c8.lon, 8), eight);
            for (char l1 = 'A'; l1 <= 'X'; ++l1)
                for (char l2 = 'A'; l2 <= 'X'; ++l2) {
                    const std::string ten = eight + l1 + l2;
                    const GeoPoint c10 = *locatorCentre(ten);
                    ASSERT_EQ(locatorOf(c10.lat, c10.lon, 10), ten);
                }
        }
}

TEST(ExtLocator, WrongLocators) {
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"", "a locator has 2, 4, 6, 8 or 10 characters, not 0"},
        {"J", "a locator has 2, 4, 6, 8 or 10 characters, not 1"},
        {"JM19J", "a locator has 2, 4, 6, 8 or 10 characters, not 5"},
        {"JM19JK45AA1", "a locator has 2, 4, 6, 8 or 10 characters, not 11"},
        {"JM19JK45AA12", "a locator has 2, 4, 6, 8 or 10 characters, not 12"},
        {"SM19", "character 1 of a locator is A to R"},
        {"JT19", "character 2 of a locator is A to S"},
        {"JMA9", "character 3 of a locator is 0 to 9"},
        {"JM1:", "character 4 of a locator is 0 to 9"},
        {"JM19YK", "character 5 of a locator is A to X"},
        {"JM19JY", "character 6 of a locator is A to X"},
        {"JM19JKA5", "character 7 of a locator is 0 to 9"},
        {"JM19JK4A", "character 8 of a locator is 0 to 9"},
        {"JM19JK45YA", "character 9 of a locator is A to X"},
        {"JM19JK45AY", "character 10 of a locator is A to X"},
        {"JM 9", "character 3 of a locator is 0 to 9"},
        {"JM1\xE9", "character 4 of a locator is 0 to 9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(locatorFault(c.text), c.fault) << "'" << c.text << "'";
        EXPECT_FALSE(isLocator(c.text)) << "'" << c.text << "'";
        EXPECT_FALSE(locatorCentre(c.text)) << "'" << c.text << "'";
    }
}

}  // namespace
}  // namespace zentrav
