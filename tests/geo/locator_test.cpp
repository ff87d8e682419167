// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/locator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zentrav {
namespace {

TEST(Locator, LocatorOfAPosition) {
    const struct {
        double lat, lon;
        std::string expected;
    } cases[] = {
        {39.4375, 2.7916666666666665, "JM19JK"},
        {0, 0, "JJ00AA"},
        {-39.4375, -2.7916666666666665, "IF80ON"},
        {51.5, -0.125, "IO91WM"},
        {-90, -180, "AA00AA"},
        {90, 180, "SS00AA"},  // the poles' and the antimeridian's own letter
        // Boundaries belong to the square north or east of them.
        {39.0, 0.5, "JM09GA"},
        {38.99999999999997, 0.5, "JM08GX"},
        // 130 degrees from the south pole less one unit in the last place: the quotient by the
        // field's 10 degrees lies just below 13, and INT's factor counts it as 13.
        {39.99999999999997, 0.5, "JN00GA"},
        {40.0, 0.5, "JN00GA"},
        {39.99999999999996, 0.5, "JM09GX"},  // two units below: truly in the field south of it
        {0.5, -100.00000000000001, "EJ00AM"},
        {0.5, -100.0, "EJ00AM"},
        {0.5, -100.00000000000003, "DJ90XM"},
    };
    for (const auto& c : cases) EXPECT_EQ(CALLOC(c.lat, c.lon), c.expected) << c.lat << " " << c.lon;
}

// Off the earth there is no locator: six blanks, never characters beyond the alphabet (-91 would
// give "JA0/AA", 999 "=99MA" and a control byte, 200 east "TK00AA").
TEST(Locator, NoLocatorOffTheEarth) {
    const double nan = std::nan("");
    const struct {
        double lat, lon;
    } cases[] = {
        {-91, 0},   {91, 0},       {999, 0},       {90.000000000000014, 0}, {0, 200},
        {0, -181},  {0, 180.00000000000003},        {1e308, 1e308},          {-1e308, 0},
        {nan, 0},   {0, nan},      {HUGE_VAL, 0},  {0, -HUGE_VAL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CALLOC(c.lat, c.lon), "      ") << c.lat << " " << c.lon;
        EXPECT_EQ(positionLocator(c.lat, c.lon), "      ") << c.lat << " " << c.lon;
    }
}

// The locator a position is shown with: the antimeridian in field A (as -180), never in the
// field S that the check refuses; the north pole keeps latitude field S, which the check accepts.
TEST(Locator, LocatorOfAPositionOnTheEarth) {
    const struct {
        double lat, lon;
        std::string expected;
    } cases[] = {
        {39.4375, 2.7916666666666665, "JM19JK"},
        {39.4375, 180, "AM09AK"},
        {39.4375, -180, "AM09AK"},
        {0, 180, "AJ00AA"},
        {90, 180, "AS00AA"},
        {90, 2.7916666666666665, "JS10JA"},
        {-90, -180, "AA00AA"},
        // Units in the last place west of the antimeridian: CALLOC's truncation counts them as 180.
        {0, 179.99999999999997, "AJ00AA"},
        {0, 179.99999999999994, "AJ00AA"},
        {0, 179.9999999999999, "RJ90XA"},
        {0, 179.99, "RJ90XA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(positionLocator(c.lat, c.lon), c.expected) << c.lat << " " << c.lon;
        RecordingMessages messages;
        EXPECT_TRUE(CHKLOC(positionLocator(c.lat, c.lon), messages)) << c.lat << " " << c.lon;
    }
}

TEST(Locator, CentreOfASubsquare) {
    const struct {
        std::string locator;
        double lat, lon;
    } cases[] = {
        {"JM19JK", 39.4375, 2.7916666666666665},
        {"JJ00AA", 0.020833333333333332, 0.041666666666666664},
        {"AA00AA", -89.97916666666667, -179.95833333333334},
        {"RR99XX", 89.97916666666666, 179.95833333333331},
        {"SS00AA", 90.02083333333333, 180.04166666666666},
        {"IO91WM", 51.520833333333336, -0.12500000000000008},  // the order of the sums shows here
        // Nothing is checked: other characters enter with their codes, a missing one as 0.
        {"jm19jk", 360.7708333333333, 645.4583333333333},
        {"JM", -20.6875, -101.375},
        {"", -790.6875, -1581.375},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QRA2LAT(c.locator), c.lat) << c.locator;
        EXPECT_EQ(QRA2LON(c.locator), c.lon) << c.locator;
    }
}

// The centre of a subsquare converts back to the same locator: in every square of every field
// (the corner and middle subsquares), and in every subsquare of one square.
TEST(Locator, CentreConvertsBackToItsLocator) {
    auto roundTrip = [](const std::string& locator) {
        EXPECT_EQ(CALLOC(QRA2LAT(locator), QRA2LON(locator)), locator) << locator;
    };
    for (char f1 = 'A'; f1 <= 'R'; ++f1)
        for (char f2 = 'A'; f2 <= 'R'; ++f2)
            for (char s1 = '0'; s1 <= '9'; ++s1)
                for (char s2 = '0'; s2 <= '9'; ++s2)
                    for (char u1 : {'A', 'L', 'X'})
                        for (char u2 : {'A', 'L', 'X'}) roundTrip({f1, f2, s1, s2, u1, u2});
    for (char u1 = 'A'; u1 <= 'X'; ++u1)
        for (char u2 = 'A'; u2 <= 'X'; ++u2) roundTrip({'J', 'M', '1', '9', u1, u2});
}

TEST(Locator, CompletionOfShortLocators) {
    const struct {
        std::string typed, completed;
    } cases[] = {
        {"jm19", "JM19LL"}, {"jm", "JM55LL"},     {"  jm19  ", "JM19LL"}, {"JM19JK", "JM19JK"},
        {"j", "J"},         {"jm1", "JM1"},       {"JM19JKA", "JM19JKA"}, {"", ""},
        {"\tJM19", "JM19LL"},  // leading blanks of every kind go
    };
    for (const auto& c : cases) EXPECT_EQ(completeLocator(c.typed), c.completed) << "'" << c.typed << "'";
    // A two-character locator stands for the centre of subsquare LL of square 55 of its field.
    EXPECT_NEAR(QRA2LAT(completeLocator("JM")), 35.479167, 1e-6);
    EXPECT_NEAR(QRA2LON(completeLocator("JM")), 10.958333, 1e-6);
}

TEST(Locator, CheckOfATypedLocator) {
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {"", true},        {"      ", true},    {"\t \r\n", true},   {"jm19", true},     {"jm", true},
        {"RS99XX", true},  {"JM19JK", true},    {" jm19jk ", true},  {"JS19", true},     {"AS00", true},
        {"AA00AA", true},  {"RR99XX", true},
        {"SJ19", false},   {"JT19", false},     {"JM19YA", false},   {"JM19AY", false},  {"J", false},
        {"JM1", false},    {"JM19J", false},    {"JM19JKA", false},  {"JM 19", false},   {"JM19 K", false},
        {"JMA9JK", false}, {"JM1AJK", false},   {"JM19\t", false},   {"@M19JK", false},  {"J@19JK", false},
        {"JM/9JK", false}, {"JM1:JK", false},   {"JM19J\xC4", false},
    };
    for (const auto& c : cases) {
        RecordingMessages messages;
        EXPECT_EQ(CHKLOC(c.text, messages), c.accepted) << "'" << c.text << "'";
        if (c.accepted) {
            EXPECT_TRUE(messages.boxes.empty()) << "'" << c.text << "'";
            continue;
        }
        ASSERT_EQ(messages.boxes.size(), 1u) << "one box per wrong text: '" << c.text << "'";
        EXPECT_EQ(messages.boxes[0].kind, BoxKind::Stop);
        EXPECT_EQ(messages.boxes[0].text, "Locator erroneo");
        EXPECT_EQ(messages.boxes[0].title, "Stop");
    }
}

}  // namespace
}  // namespace zentrav
